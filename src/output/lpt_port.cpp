#include "output/lpt_port.h"

#include "output/debug_trace.h"

#include <algorithm>

namespace vellum {
namespace {

// Shared by every CLptPort: the first live object fills the table, the others use it.
std::vector<uint16_t> detectedPorts;
int liveObjects = 0;

constexpr uint8_t kAckBit = 0x40;
constexpr uint8_t kStrobe = 0x08;

const char* const kNoPortText = "this machine has no parallel port that answers";

} // namespace

CLptPort::CLptPort(PortBus& portBus, Clock& clk) : bus(portBus), clock(clk)
{
    if (liveObjects++ != 0) return;

    int devices = 0;
    for (int lpt = 1; lpt <= 3; ++lpt)
        if (bus.HasDevice(lpt)) ++devices;
    if (devices == 0) {
        DebugTrace("No parallel ports are available to Win32, aborting !!\n");
        --liveObjects; // a later object detects again
        throw PortFailure{bus.LastError(), kNoPortText};
    }

    detectedPorts.clear();
    for (uint16_t base : {uint16_t(0x3BC), uint16_t(0x378), uint16_t(0x278)}) {
        if (static_cast<int>(detectedPorts.size()) >= devices) break;
        if (DetectPort(base)) detectedPorts.push_back(base);
    }
    if (detectedPorts.empty()) DebugTrace("Could not detect any parallel ports on this machine\n");
}

CLptPort::~CLptPort()
{
    --liveObjects;
    Close();
}

const std::vector<uint16_t>& CLptPort::DetectedPorts() { return detectedPorts; }

void CLptPort::Open(int lpt)
{
    Close();
    portIndex = lpt - 1;
    if (portIndex < 0 || portIndex >= static_cast<int>(detectedPorts.size())) {
        DebugTrace("Could not find the parallel port, LPT%d\n", lpt);
        Close();
        throw PortFailure{bus.LastError(),
                          detectedPorts.empty() ? kNoPortText : "no such parallel port on this machine"};
    }
    baseAddress = detectedPorts[static_cast<size_t>(portIndex)];
    if (!bus.Reserve(lpt)) {
        DebugTrace("Failed to open parallel port, LPT%d\n", lpt);
        Close();
        throw PortFailure{bus.LastError(), "the parallel port could not be reserved"};
    }
    lptNumber = lpt;
    reserved = true;
}

void CLptPort::Close()
{
    if (!reserved) return;
    const bool released = bus.Release(lptNumber);
    reserved = false;
    resumeStep = 0;
    lptNumber = 0;
    portIndex = -1;
    baseAddress = 0;
    if (!released) DebugTrace("Failed to close the parallel port, GetLastError:%d\n", bus.LastError());
}

bool CLptPort::WaitAck(bool level, uint64_t t0, uint32_t limitMs)
{
    for (;;) {
        const uint8_t status = bus.Read(static_cast<uint16_t>(baseAddress + 1));
        if (bus.AccessError() != 0) return false;
        // The whole byte shares one time-out: a line that arrives late still counts as late.
        if (clock.NowMs() - t0 > limitMs) return false;
        if (((status & kAckBit) != 0) == level) return true;
    }
}

bool CLptPort::WriteByteWithin(uint8_t v, uint32_t limitMs)
{
    if (!reserved) return false;
    // Data bits 0-2 and 4 carry a half; bit 3 is the strobe.
    const uint8_t low = static_cast<uint8_t>((v & 0x07) | ((v & 0x08) << 1));
    const uint8_t high = static_cast<uint8_t>(((v >> 4) & 0x07) | ((v & 0x80) >> 3));
    // Each step waits for the acknowledge level, then writes: low half, its strobe, high half, its strobe.
    const struct {
        bool ack;
        uint8_t data;
    } steps[] = {{true, low},
                 {false, static_cast<uint8_t>(low | kStrobe)},
                 {true, high},
                 {false, static_cast<uint8_t>(high | kStrobe)}};
    int step = resumeStep > 0 && resumeValue == v ? resumeStep : 0;
    resumeStep = 0;
    // The lines still hold what was last written; putting it there again is no new edge for a
    // receiver that was listening, and lets one that stalled see it.
    if (step > 0) bus.Write(baseAddress, steps[step - 1].data);
    const uint64_t t0 = clock.NowMs();
    for (; step < 4; ++step) {
        if (!WaitAck(steps[step].ack, t0, limitMs)) {
            // Once a half has gone out the receiver is part-way through this byte.
            if (step > 0) {
                resumeStep = step;
                resumeValue = v;
            }
            return false;
        }
        bus.Write(baseAddress, steps[step].data);
    }
    return true;
}

bool CLptPort::WriteData(const uint8_t* data, size_t length, size_t* sent, uint32_t waitMs)
{
    if (sent) *sent = 0;
    if (!data) return false;
    const uint32_t limit = std::min(timeoutMs, waitMs);
    for (size_t i = 0; i < length; ++i) {
        if (!WriteByteWithin(data[i], limit)) return false;
        if (sent) *sent = i + 1;
    }
    return true;
}

bool CLptPort::DetectPort(uint16_t base)
{
    if (ProbeEcp(base)) return true;
    // 0x3BC has no EPP registers above it.
    if (base != 0x3BC && ProbeEpp(base)) return true;
    return ProbeSpp(base);
}

bool CLptPort::ProbeEcp(uint16_t b)
{
    const uint16_t ecr = static_cast<uint16_t>(b + 0x402);
    const uint16_t control = static_cast<uint16_t>(b + 2);
    const uint8_t e = bus.Read(ecr);
    if ((e & 0x01) != 1 || (e & 0x02) != 0) return false;
    if (bus.Read(control) & 0x02) {
        bus.Write(control, 4);
        if (bus.Read(control) & 0x02) return false;
    }
    bus.Write(ecr, 0x34);
    const bool found = bus.Read(ecr) == 0x35;
    bus.Write(ecr, e);
    return found;
}

void CLptPort::ClearEppTimeout(uint16_t b)
{
    const uint16_t status = static_cast<uint16_t>(b + 1);
    bus.Read(status);
    bus.Write(status, 1);
    bus.Write(status, 0);
    bus.Read(status);
}

bool CLptPort::ProbeEpp(uint16_t b)
{
    const uint16_t address = static_cast<uint16_t>(b + 3);
    bus.Write(address, 0x55);
    ClearEppTimeout(b);
    const uint8_t first = bus.Read(address);
    ClearEppTimeout(b);
    if (first != 0x55) return false;
    bus.Write(address, 0xAA);
    ClearEppTimeout(b);
    const uint8_t second = bus.Read(address);
    ClearEppTimeout(b);
    return second == 0xAA;
}

bool CLptPort::ProbeSpp(uint16_t b)
{
    bus.Write(static_cast<uint16_t>(b + 2), 4);
    bus.Write(b, 0x55);
    if (bus.Read(b) != 0x55) return false;
    bus.Write(b, 0xAA);
    return bus.Read(b) == 0xAA;
}

} // namespace vellum
