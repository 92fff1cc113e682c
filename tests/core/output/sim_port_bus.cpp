/*
 * Plays a parallel-port bus in memory, so that code driving a PortBus can run without hardware.
 * Read and Write use Find to turn an address into a port and a register offset, and they log the
 * access even when it fails or reaches nothing. Data writes to the receiver's port go on to OnData
 * while that port's device is reserved. OnData rebuilds bytes from halves and moves the
 * acknowledge flag that status reads show, so a test reserves the device before it sends.
 */
#include "sim_port_bus.h"

#include <algorithm>
#include <cerrno>

namespace vellum {

void SimPortBus::AddPort(uint16_t base, Kind kind, bool hasDevice)
{
    ports[base].kind = kind;
    if (hasDevice) deviceBases.push_back(base);
}

void SimPortBus::AttachReceiver(uint16_t base, long answerLimit)
{
    // A fresh Receiver drops the bytes and count of an earlier one and has ack raised, so the
    // first strobe counts only after a write with the strobe low.
    receiver = Receiver{};
    receiver.base = base;
    receiver.attached = true;
    receiver.answerLimit = answerLimit;
}

bool SimPortBus::Touched(uint16_t port) const
{
    return std::any_of(log.begin(), log.end(), [port](const Access& a) { return a.port == port; });
}

SimPortBus::Port* SimPortBus::Find(uint16_t port, uint16_t& offset)
{
    for (auto& [base, p] : ports) {
        if (port >= base && port <= base + 3) {
            offset = static_cast<uint16_t>(port - base);
            return &p;
        }
        // The sum is an int, so a high base cannot wrap round to a low address.
        if (port == base + 0x402) {
            offset = 0x402;
            return &p;
        }
    }
    return nullptr;
}

uint8_t SimPortBus::Read(uint16_t port)
{
    uint16_t offset = 0;
    Port* p = accessFailure ? nullptr : Find(port, offset);
    uint8_t value = 0xFF;
    if (accessFailure) accessError = accessFailure;
    if (p) {
        switch (offset) {
        case 0: value = p->data; break;
        case 1:
            value = p->status;
            if (receiver.attached && receiver.base == port - 1)
                value = static_cast<uint8_t>((value & ~0x40) | (receiver.ack ? 0x40 : 0));
            break;
        case 2: value = p->control; break;
        case 3: value = p->kind == kEpp ? p->eppAddress : 0xFF; break;
        default: value = p->kind == kEcp ? p->ecr : 0xFF; break;
        }
    }
    log.push_back({false, port, value});
    return value;
}

void SimPortBus::Write(uint16_t port, uint8_t value)
{
    log.push_back({true, port, value});
    if (accessFailure) {
        accessError = accessFailure;
        return;
    }
    uint16_t offset = 0;
    Port* p = Find(port, offset);
    if (!p) return;
    switch (offset) {
    case 0:
        p->data = value;
        if (ReceiverListening() && receiver.base == port) OnData(value);
        break;
    case 1: break; // status is read-only apart from the EPP time-out bit, which stays clear here
    case 2: p->control = value; break;
    case 3: p->eppAddress = value; break;
    default:
        // Bit 0 reads back as "FIFO empty".
        if (p->kind == kEcp) p->ecr = static_cast<uint8_t>(value | 0x01);
        break;
    }
}

bool SimPortBus::ReceiverListening() const
{
    if (!receiver.attached) return false;
    // The index stays in range because Reserve admits only numbers that HasDevice accepts, and
    // deviceBases never shrinks.
    return std::any_of(reserved.begin(), reserved.end(),
                       [this](int lpt) { return deviceBases[static_cast<size_t>(lpt - 1)] == receiver.base; });
}

void SimPortBus::OnData(uint8_t value)
{
    // Past the limit even the drop of ack is skipped, so status reads keep showing its last state.
    if (receiver.answerLimit >= 0 && receiver.answered >= receiver.answerLimit) return;
    const bool strobe = (value & 0x08) != 0;
    if (!strobe) {
        // A half is being set up: drop the acknowledge line.
        if (receiver.ack) receiver.ack = false;
        return;
    }
    // A strobe written again while ack is up is the same half, not a new one.
    if (receiver.ack) return;
    // Bit 3 is the strobe, so the half's top bit travels in bit 4: 0x19 gives 1 | 8 = 9.
    const uint8_t half = static_cast<uint8_t>((value & 0x07) | ((value & 0x10) >> 1));
    if (receiver.lowHalf) {
        receiver.low = half;
    } else {
        receiver.bytes.push_back(static_cast<char>(receiver.low | (half << 4)));
    }
    receiver.lowHalf = !receiver.lowHalf;
    receiver.ack = true;
    ++receiver.answered;
}

bool SimPortBus::Reserve(int lptNumber)
{
    if (reserveFails || !HasDevice(lptNumber) ||
        std::find(reserved.begin(), reserved.end(), lptNumber) != reserved.end()) {
        lastError = EBUSY;
        return false;
    }
    reserved.push_back(lptNumber);
    accessError = 0; // a new reservation starts with a clean record
    return true;
}

bool SimPortBus::Release(int lptNumber)
{
    auto it = std::find(reserved.begin(), reserved.end(), lptNumber);
    if (it == reserved.end()) {
        lastError = EINVAL;
        return false;
    }
    reserved.erase(it);
    return true;
}

} // namespace vellum
