#include "output/serial_port.h"
#include "output_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using vellum::CSerialPort;
using vellum::PortFailure;
using vellum::SerialState;

namespace {

struct Fixture {
    FakeClock clock;
    std::shared_ptr<FakeLineState> line = std::make_shared<FakeLineState>();
    CSerialPort port{[](int n) { return "/dev/fake" + std::to_string(n); }, std::make_unique<FakeSerialLine>(line)};
    Fixture() { line->clock = &clock; }
};

// The kernel handles flow characters on its own work queue; give it a bounded moment.
template <class Pred>
bool Eventually(Pred pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

struct FlowCase {
    int flowControl;
    bool cts, dsr;
    int dtr, rts;
    bool xon;
};

} // namespace

TEST(CSerialPort, PortNumbersOutOfRangeOpenNothing)
{
    for (int n : {0, 256, -1}) {
        Fixture f;
        EXPECT_NO_THROW(f.port.Open(n, 9600, 2, 8, 0, 1, true));
        EXPECT_TRUE(f.line->opened.empty());
        EXPECT_FALSE(f.port.IsReady());
    }
}

TEST(CSerialPort, FlowControlModesSetOnlyTheirFields)
{
    // The driver starts with DTR and RTS disabled, so "unchanged" is visible.
    const FlowCase cases[] = {
        {0, false, false, SerialState::kDtrDisable, SerialState::kRtsDisable, false},
        {1, true, false, SerialState::kDtrDisable, SerialState::kRtsHandshake, false},
        {2, true, false, SerialState::kDtrHandshake, SerialState::kRtsDisable, false},
        {3, false, true, SerialState::kDtrDisable, SerialState::kRtsHandshake, false},
        {4, false, true, SerialState::kDtrHandshake, SerialState::kRtsDisable, false},
        {5, false, false, SerialState::kDtrDisable, SerialState::kRtsDisable, true},
    };
    for (const FlowCase& c : cases) {
        Fixture f;
        f.line->state.dtrControl = SerialState::kDtrDisable;
        f.line->state.rtsControl = SerialState::kRtsDisable;
        f.line->state.outxCtsFlow = f.line->state.outxDsrFlow = f.line->state.outX = f.line->state.inX = true;
        f.line->state.dsrSensitivity = true;
        f.port.Open(3, 19200, 2, 8, 0, c.flowControl, true);
        const SerialState& s = f.line->state;
        SCOPED_TRACE(c.flowControl);
        EXPECT_EQ(f.line->opened, std::vector<std::string>{"/dev/fake3"});
        EXPECT_EQ(s.baudRate, 19200);
        EXPECT_EQ(s.outxCtsFlow, c.cts);
        EXPECT_EQ(s.outxDsrFlow, c.dsr);
        EXPECT_EQ(s.dtrControl, c.dtr);
        EXPECT_EQ(s.rtsControl, c.rts);
        EXPECT_EQ(s.outX, c.xon);
        EXPECT_EQ(s.inX, c.xon);
        EXPECT_FALSE(s.dsrSensitivity);
        if (c.xon) {
            EXPECT_EQ(s.xonChar, 0x11);
            EXPECT_EQ(s.xoffChar, 0x13);
            EXPECT_EQ(s.xonLim, 100);
            EXPECT_EQ(s.xoffLim, 100);
        }
    }
}

TEST(CSerialPort, ListPositionsMapToLineSettingsAndUnknownOnesKeepTheDriverValue)
{
    // parity position -> line parity; 9 is unknown
    const std::pair<int, int> parities[] = {{0, SerialState::kEvenParity},  {1, SerialState::kOddParity},
                                            {2, SerialState::kNoParity},    {3, SerialState::kMarkParity},
                                            {4, SerialState::kSpaceParity}, {9, SerialState::kOddParity}};
    for (const auto& [position, parity] : parities) {
        SerialState s;
        s.parity = SerialState::kOddParity;
        vellum::ApplyLineSettings(s, 9600, position, 7, 0, 0);
        EXPECT_EQ(s.parity, parity) << position;
        EXPECT_EQ(s.byteSize, 7);
    }
    for (const auto& [position, stop] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
        SerialState s;
        s.stopBits = SerialState::kTwoStopBits;
        vellum::ApplyLineSettings(s, 9600, 2, 8, position, 0);
        EXPECT_EQ(s.stopBits, stop) << position;
    }
    SerialState s;
    s.outxCtsFlow = s.outX = true;
    vellum::ApplyLineSettings(s, 9600, 2, 8, 0, 6);
    EXPECT_TRUE(s.outxCtsFlow);
    EXPECT_TRUE(s.outX);
}

TEST(CSerialPort, OpenOnOpenPortClosesTheOldOneFirst)
{
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 0, true);
    f.port.Open(2, 9600, 2, 8, 0, 0, true);
    EXPECT_EQ(f.line->opened, (std::vector<std::string>{"/dev/fake1", "/dev/fake2"}));
    EXPECT_TRUE(f.line->open);
}

TEST(CSerialPort, HeldLinesMakeThePortNotReady)
{
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 1, true);
    EXPECT_TRUE(f.port.IsReady());
    f.line->cts = false;
    EXPECT_FALSE(f.port.IsReady());

    Fixture d;
    d.port.Open(1, 9600, 2, 8, 0, 4, true);
    d.line->dsr = false;
    EXPECT_FALSE(d.port.IsReady());

    Fixture x;
    x.port.Open(1, 9600, 2, 8, 0, 5, true);
    x.line->cts = false; // not looked at without CTS flow
    EXPECT_TRUE(x.port.IsReady());
    x.line->xoffHeld = true;
    EXPECT_FALSE(x.port.IsReady());
}

TEST(CSerialPort, WriteOnPortOpenedWithoutAsynchronousFlagWritesNothing)
{
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 0, false);
    vellum::SerialWrite record;
    EXPECT_FALSE(f.port.Write("PU0,0;", 6, record, nullptr));
    EXPECT_EQ(f.line->written, "");
}

TEST(CSerialPort, PendingWriteIsPushedOnEachProgressQuery)
{
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 0, true);
    f.line->room = 3;
    vellum::SerialWrite record;
    size_t written = 99;
    EXPECT_FALSE(f.port.Write("PD1,2;", 6, record, &written));
    EXPECT_EQ(written, 99u); // only a completed write reports a count
    size_t transferred = 0;
    f.port.GetWriteResult(record, transferred, false);
    EXPECT_EQ(transferred, 3u);
    f.line->room = 2;
    f.port.GetWriteResult(record, transferred, false);
    EXPECT_EQ(transferred, 5u);
    f.line->onWait = [](FakeLineState& l) { l.room = 10; };
    f.port.GetWriteResult(record, transferred, true);
    EXPECT_EQ(transferred, 6u);
    EXPECT_EQ(f.line->written, "PD1,2;");
}

TEST(CSerialPort, SystemFailuresAreTracedAndRaised)
{
    struct Case {
        int FakeLineState::*fault;
        const char* trace;
        bool stillOpen;
    };
    const Case cases[] = {
        {&FakeLineState::failOpen, "Failed to open up the comms port\n", false},
        {&FakeLineState::failGetState, "Failed in call to GetCommState\n", true},
        {&FakeLineState::failSetState, "Failed in call to SetCommState\n", true},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        Fixture f;
        f.line.get()->*c.fault = EIO;
        EXPECT_THROW(f.port.Open(1, 9600, 2, 8, 0, 1, true), PortFailure);
        EXPECT_EQ(trace.texts, std::vector<std::string>{c.trace});
        EXPECT_EQ(f.port.IsOpen(), c.stillOpen);
        EXPECT_EQ(f.line->open, c.stillOpen);
    }

    TraceCapture trace;
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 0, true);
    f.line->failWrite = EIO;
    vellum::SerialWrite record;
    EXPECT_THROW(f.port.Write("x", 1, record, nullptr), PortFailure);
    f.line->failStatus = EIO;
    EXPECT_THROW(f.port.IsReady(), PortFailure);
    EXPECT_EQ(trace.texts,
              (std::vector<std::string>{"Failed in call to WriteFile\n", "Failed in call to ClearCommError\n"}));
}

// The kernel would keep a close waiting on a held queue for half a minute; whatever is meant to
// reach the plotter has been drained before the close.
TEST(CSerialPort, CloseDropsAQueueThatIsStillHeld)
{
    Fixture f;
    f.port.Open(1, 9600, 2, 8, 0, 0, true);
    f.line->written = std::string(1000, 'x');
    f.line->queued = 1000;
    f.line->drainPerQuery = 0;
    f.port.Close();
    EXPECT_FALSE(f.line->open);
    EXPECT_EQ(f.line->discarded, 1000);
    EXPECT_EQ(f.clock.slept, 0u);
}

// The termios layer itself, on a pseudo-terminal standing in for a serial device.
class TermiosLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        device = ::ptsname(master);
    }
    void TearDown() override { ::close(master); }
    termios SlaveTermios()
    {
        // The master reports the settings of its slave.
        termios t{};
        EXPECT_EQ(::tcgetattr(master, &t), 0);
        return t;
    }
    int master = -1;
    std::string device;
};

TEST_F(TermiosLine, XonXoffModeMakesARawLineWithFlowCharacters)
{
    CSerialPort port([this](int) { return device; });
    port.Open(1, 9600, 2, 8, 0, 5, true);
    const termios t = SlaveTermios();
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    vellum::SerialState state;
    port.GetState(state);
    EXPECT_EQ(state.baudRate, 9600);
    EXPECT_TRUE(state.outX);
}

TEST_F(TermiosLine, MarkParityTwoStopBitsAndANonStandardRate)
{
    CSerialPort port([this](int) { return device; });
    port.Open(1, 250000, 3, 7, 2, 1, true);
    // A pseudo-terminal forces eight bits and no parity enable; the rest of the word shows.
    const termios t = SlaveTermios();
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD | CMSPAR));
    EXPECT_NE(t.c_cflag & CSTOPB, tcflag_t(0));
    EXPECT_NE(t.c_cflag & CRTSCTS, tcflag_t(0));
    vellum::SerialState state;
    port.GetState(state);
    EXPECT_EQ(state.baudRate, 250000);
}

TEST_F(TermiosLine, SecondOpenOfTheSameDeviceIsRefused)
{
    CSerialPort first([this](int) { return device; });
    first.Open(1, 9600, 2, 8, 0, 0, true);
    CSerialPort second([this](int) { return device; });
    EXPECT_THROW(second.Open(1, 9600, 2, 8, 0, 0, true), PortFailure);
}

TEST_F(TermiosLine, XoffFromTheReceiverHoldsTheSenderUntilXon)
{
    CSerialPort port([this](int) { return device; });
    port.Open(1, 9600, 2, 8, 0, 5, true);
    EXPECT_TRUE(port.IsReady());
    const char xoff = 0x13, xon = 0x11;
    ASSERT_EQ(::write(master, &xoff, 1), 1);
    EXPECT_TRUE(Eventually([&] { return !port.IsReady(); }));
    vellum::SerialWrite record;
    EXPECT_FALSE(port.Write("PU0,0;", 6, record, nullptr));
    ASSERT_EQ(::write(master, &xon, 1), 1);
    size_t transferred = 0;
    port.GetWriteResult(record, transferred, true);
    EXPECT_EQ(transferred, 6u);
    char got[16] = {};
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(::read(master, got, sizeof got), 6);
    EXPECT_EQ(std::string(got, 6), "PU0,0;");
}
