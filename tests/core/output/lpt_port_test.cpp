/*
 * Runs CLptPort against a simulated bus that logs register reads and writes, so a test can compare
 * the exact sequence. Constructing a port runs the detection and fills a table read through the
 * static DetectedPorts(), so a later object replaces what an earlier one found. Open() then picks
 * an entry of that table by number, counting from 1, and WriteData() sends bytes through the port
 * it opened. Tests that look at one step call ClearLog() after construction to drop the
 * detection's own traffic.
 */
#include "output/lpt_port.h"
#include "output_fakes.h"
#include "sim_port_bus.h"

#include <gtest/gtest.h>

using vellum::CLptPort;
using vellum::PortFailure;
using vellum::SimPortBus;
using Access = SimPortBus::Access;

namespace {

// The first field tells a write from a read; for a read, the value is what the bus gave back.
Access R(uint16_t port, uint8_t value) { return {false, port, value}; }
Access W(uint16_t port, uint8_t value) { return {true, port, value}; }

} // namespace

TEST(CLptPort, ProbesStopOnceEveryListedDeviceIsFound)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    FakeClock clock;
    CLptPort port(bus, clock);
    EXPECT_EQ(CLptPort::DetectedPorts(), std::vector<uint16_t>{0x378});
    // 0x3BC is tried first and stays silent; 0x378 then accounts for the single listed device,
    // which ends the search before 0x278.
    EXPECT_TRUE(bus.Touched(0x3BC + 2));
    EXPECT_FALSE(bus.Touched(0x278));
    EXPECT_FALSE(bus.Touched(0x278 + 2));
}

TEST(CLptPort, StandardPortProbeTouchesRegistersInOrder)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    bus.AddDeviceOnly(); // a second listed device, so 0x378 is probed whatever 0x3BC says
    FakeClock clock;
    CLptPort port(bus, clock);
    bus.ClearLog();
    EXPECT_TRUE(port.DetectPort(0x378));
    const std::vector<Access> expected = {// ECP: the extended control register floats high, so no ECP
                                          R(0x77A, 0xFF),
                                          // EPP: the address register does not keep 0x55
                                          W(0x37B, 0x55), R(0x379, 0x80), W(0x379, 1), W(0x379, 0), R(0x379, 0x80),
                                          R(0x37B, 0xFF), R(0x379, 0x80), W(0x379, 1), W(0x379, 0), R(0x379, 0x80),
                                          // standard: the data register keeps 0x55 and 0xAA
                                          W(0x37A, 4), W(0x378, 0x55), R(0x378, 0x55), W(0x378, 0xAA), R(0x378, 0xAA)};
    EXPECT_EQ(bus.Log(), expected);
}

TEST(CLptPort, EcpProbeRestoresTheExtendedControlRegister)
{
    SimPortBus bus;
    bus.AddPort(0x3BC, SimPortBus::kEcp);
    FakeClock clock;
    CLptPort port(bus, clock);
    // The whole detection is this one probe: the first address answers and one device is listed.
    const std::vector<Access> expected = {R(0x7BE, 0x15), R(0x3BE, 0x0E), W(0x3BE, 4),   R(0x3BE, 0x04),
                                          W(0x7BE, 0x34), R(0x7BE, 0x35), W(0x7BE, 0x15)};
    // 0x7BE is 0x3BC + 0x402, the extended control register. The probe reads 0x15, writes 0x34,
    // gets 0x35 back, and finally writes the 0x15 it first read.
    EXPECT_EQ(bus.Log(), expected);
    EXPECT_EQ(CLptPort::DetectedPorts(), std::vector<uint16_t>{0x3BC});
}

TEST(CLptPort, EppIsNeverTriedAt0x3BC)
{
    SimPortBus bus;
    bus.AddPort(0x3BC, SimPortBus::kEpp);
    FakeClock clock;
    CLptPort port(bus, clock);
    // An EPP port has its address register at base + 3, here 0x3BF, and its data register at base
    // + 4, which would be 0x3C0, in the video adapter's range.
    EXPECT_FALSE(bus.Touched(0x3BF));
    EXPECT_EQ(CLptPort::DetectedPorts(), std::vector<uint16_t>{0x3BC}); // found as a standard port
}

TEST(CLptPort, NoDevicesRaisesAndTheNextObjectDetectsAgain)
{
    TraceCapture trace;
    SimPortBus empty;
    FakeClock clock;
    const PortFailure none = Raised([&] { CLptPort port(empty, clock); });
    EXPECT_EQ(none.detail, "this machine has no parallel port that answers");
    EXPECT_EQ(trace.texts, std::vector<std::string>{"No parallel ports are available to Win32, aborting !!\n"});

    SimPortBus bus;
    bus.AddPort(0x278, SimPortBus::kEpp);
    CLptPort port(bus, clock);
    EXPECT_EQ(CLptPort::DetectedPorts(), std::vector<uint16_t>{0x278});
}

TEST(CLptPort, ListedDeviceThatAnswersNowhereLeavesAnEmptyTable)
{
    TraceCapture trace;
    SimPortBus bus;
    bus.AddDeviceOnly();
    FakeClock clock;
    // Unlike a machine with no listed device, this does not raise in the constructor; the failure
    // surfaces at Open().
    CLptPort port(bus, clock);
    EXPECT_TRUE(CLptPort::DetectedPorts().empty());
    EXPECT_EQ(trace.texts, std::vector<std::string>{"Could not detect any parallel ports on this machine\n"});
    EXPECT_EQ(Raised([&] { port.Open(1); }).detail, "this machine has no parallel port that answers");
}

TEST(CLptPort, JobsInARowDetectAgainWithTheSameResult)
{
    SimPortBus bus;
    bus.AddPort(0x3BC, SimPortBus::kSpp);
    bus.AddPort(0x378, SimPortBus::kEcp);
    FakeClock clock;
    // Held as a copy, because the second object's detection refills the static table.
    std::vector<uint16_t> first;
    {
        CLptPort port(bus, clock);
        first = CLptPort::DetectedPorts();
    }
    bus.ClearLog();
    CLptPort port(bus, clock);
    EXPECT_TRUE(bus.Touched(0x3BC + 2)); // probed again
    EXPECT_EQ(CLptPort::DetectedPorts(), first);
    EXPECT_EQ(first, (std::vector<uint16_t>{0x3BC, 0x378}));
}

TEST(CLptPort, OpenOfAnUnknownOrBusyPortRaises)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    FakeClock clock;
    CLptPort port(bus, clock);
    // With one port in the table only 1 is valid, so 0 and 2 test both edges.
    for (int n : {0, 2}) {
        TraceCapture trace;
        EXPECT_EQ(Raised([&] { port.Open(n); }).detail, "no such parallel port on this machine");
        EXPECT_EQ(trace.texts,
                  std::vector<std::string>{"Could not find the parallel port, LPT" + std::to_string(n) + "\n"});
    }
    // Created after the loop's captures are gone: there is one trace sink, and a capture's
    // destructor resets it to null, which would cut off another capture still alive.
    TraceCapture trace;
    bus.FailReserve(true);
    EXPECT_EQ(Raised([&] { port.Open(1); }).error, EBUSY);
    EXPECT_EQ(trace.texts, std::vector<std::string>{"Failed to open parallel port, LPT1\n"});
    EXPECT_FALSE(port.IsOpen());
    const uint8_t a = 'A';
    EXPECT_FALSE(port.WriteData(&a, 1));
}

TEST(CLptPort, ByteGoesOutAsTwoStrobedHalvesAgainstTheAcknowledgeLine)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    bus.AttachReceiver(0x378);
    FakeClock clock;
    CLptPort port(bus, clock);
    port.Open(1);
    bus.ClearLog();
    const uint8_t a = 0x41;
    EXPECT_TRUE(port.WriteData(&a, 1));
    // Status read with acknowledge at 1, 0, 1, 0 before each data write.
    const std::vector<Access> expected = {R(0x379, 0xC0), W(0x378, 0x01), R(0x379, 0x80), W(0x378, 0x09),
                                          R(0x379, 0xC0), W(0x378, 0x04), R(0x379, 0x80), W(0x378, 0x0C)};
    // The low half goes first: 0x41 gives 1, sent as 0x01 and then 0x09 with bit 3 added, then 4,
    // sent as 0x04 and 0x0C. Bit 6 of the status is the acknowledge line.
    EXPECT_EQ(bus.Log(), expected);
    EXPECT_EQ(bus.Received(), "A");
}

TEST(CLptPort, EveryByteValueSurvivesTheHandshake)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    bus.AttachReceiver(0x378);
    FakeClock clock;
    CLptPort port(bus, clock);
    port.Open(1);
    std::string all;
    // 0x41 leaves the top bit of both halves clear; 0 to 255 covers every pairing of halves, zero
    // bytes included.
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
    size_t sent = 0;
    EXPECT_TRUE(port.WriteData(reinterpret_cast<const uint8_t*>(all.data()), all.size(), &sent));
    EXPECT_EQ(sent, 256u);
    EXPECT_EQ(bus.Received(), all);
    EXPECT_FALSE(port.WriteData(nullptr, 3));
}

TEST(CLptPort, SilentReceiverTimesOutAfterOneSecond)
{
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    bus.AttachReceiver(0x378, 2); // takes one byte, then never answers
    FakeClock clock;
    // Each clock reading adds 1 ms, so a loop that polls the time reaches its limit even if it
    // never sleeps.
    clock.autoAdvanceMs = 1;
    CLptPort port(bus, clock);
    port.Open(1);
    const uint8_t data[] = {'P', 'U', '0'};
    // Starts at a wrong value to show that the count is written even when the call fails.
    size_t sent = 9;
    const uint64_t start = clock.NowMs();
    EXPECT_FALSE(port.WriteData(data, 3, &sent));
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(bus.Received(), "P");
    EXPECT_GE(clock.now - start, 1000u);
    // Reads the field, since NowMs() would advance the time again; the 10 ms of slack covers
    // readings outside the timed wait.
    EXPECT_LE(clock.now - start, 1010u);
}
