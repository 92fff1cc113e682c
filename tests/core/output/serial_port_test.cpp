/*
 * Tests CSerialPort on two kinds of line: a scripted FakeLineState for settings, readiness,
 * partial writes and failures, and a pseudo-terminal for the real termios layer. Fixture shares
 * one line state between port and test, so a test sets faults, held signals or room there and
 * reads back what the port opened, configured and wrote. The pseudo-terminal tests construct the
 * port without a line object, which selects the real layer, and let its name function return the
 * slave device. System failures arrive as exceptions, which Raised catches so that their errno can
 * be compared.
 */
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
using vellum::FlowControl;
using vellum::LineSettings;
using vellum::Parity;
using vellum::PortFailure;
using vellum::SerialState;
using vellum::StopBits;

namespace {

// 9600 baud, no parity, eight data bits and one stop bit, for tests in which only the flow control
// matters.
LineSettings Line(FlowControl flowControl) { return {9600, Parity::kNone, 8, StopBits::kOne, flowControl}; }

// The member order matters. The initializer of port uses line, so line has to be built first;
// clock comes first of all and is therefore destroyed last, as the line state keeps a plain
// pointer to it.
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
    // Up to 2000 tries with at least 1 ms between them, so a condition that never comes true fails
    // after two seconds or a little more. The check after the loop covers the last sleep.
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// The fields that a flow control mode must leave in the SerialState. xon stands for outX and inX
// together, which are expected to be equal.
struct FlowCase {
    FlowControl flowControl;
    bool cts, dsr;
    int dtr, rts;
    bool xon;
};

} // namespace

// A number out of range raises nothing: Open returns normally with no device opened, so a caller
// learns of it only by asking the port.
TEST(CSerialPort, PortNumbersOutOfRangeOpenNothing)
{
    for (int n : {0, 256, -1}) {
        Fixture f;
        EXPECT_NO_THROW(f.port.Open(n, Line(FlowControl::kCtsRts)));
        EXPECT_TRUE(f.line->opened.empty());
        EXPECT_FALSE(f.port.IsReady());
    }
}

TEST(CSerialPort, FlowControlModesSetOnlyTheirFields)
{
    // The driver starts with DTR and RTS disabled, so "unchanged" is visible.
    const FlowCase cases[] = {
        {FlowControl::kNone, false, false, SerialState::kDtrDisable, SerialState::kRtsDisable, false},
        {FlowControl::kCtsRts, true, false, SerialState::kDtrDisable, SerialState::kRtsHandshake, false},
        {FlowControl::kCtsDtr, true, false, SerialState::kDtrHandshake, SerialState::kRtsDisable, false},
        {FlowControl::kDsrRts, false, true, SerialState::kDtrDisable, SerialState::kRtsHandshake, false},
        {FlowControl::kDsrDtr, false, true, SerialState::kDtrHandshake, SerialState::kRtsDisable, false},
        {FlowControl::kXonXoff, false, false, SerialState::kDtrDisable, SerialState::kRtsDisable, true},
    };
    for (const FlowCase& c : cases) {
        Fixture f;
        f.line->state.dtrControl = SerialState::kDtrDisable;
        f.line->state.rtsControl = SerialState::kRtsDisable;
        // All the flow flags start out set, so a mode that merely leaves a foreign flag alone,
        // instead of clearing it, is caught.
        f.line->state.outxCtsFlow = f.line->state.outxDsrFlow = f.line->state.outX = f.line->state.inX = true;
        f.line->state.dsrSensitivity = true;
        f.port.Open(3, {19200, Parity::kNone, 8, StopBits::kOne, c.flowControl});
        const SerialState& s = f.line->state;
        SCOPED_TRACE(static_cast<int>(c.flowControl));
        EXPECT_EQ(f.line->opened, std::vector<std::string>{"/dev/fake3"});
        EXPECT_EQ(s.baudRate, 19200);
        EXPECT_EQ(s.outxCtsFlow, c.cts);
        EXPECT_EQ(s.outxDsrFlow, c.dsr);
        EXPECT_EQ(s.dtrControl, c.dtr);
        EXPECT_EQ(s.rtsControl, c.rts);
        EXPECT_EQ(s.outX, c.xon);
        EXPECT_EQ(s.inX, c.xon);
        EXPECT_FALSE(s.dsrSensitivity);
        // The flow characters and limits are checked only in the XON/XOFF mode; the other modes
        // make no promise about them.
        if (c.xon) {
            EXPECT_EQ(s.xonChar, 0x11);
            EXPECT_EQ(s.xoffChar, 0x13);
            EXPECT_EQ(s.xonLim, 100);
            EXPECT_EQ(s.xoffLim, 100);
        }
    }
}

// The settings store the positions of the dialog's lists.
TEST(CSerialPort, ListPositionsMapToLineSettingsAndUnknownOnesKeepTheDriverValue)
{
    // parity position -> line parity; 9 is unknown
    const std::pair<int, int> parities[] = {{0, SerialState::kEvenParity},  {1, SerialState::kOddParity},
                                            {2, SerialState::kNoParity},    {3, SerialState::kMarkParity},
                                            {4, SerialState::kSpaceParity}, {9, SerialState::kOddParity}};
    // Each round starts from odd parity. Positions 0, 2, 3 and 4 must therefore change the value,
    // while the unknown 9 must leave it odd.
    for (const auto& [position, parity] : parities) {
        SerialState s;
        s.parity = SerialState::kOddParity;
        vellum::ApplyLineSettings(s, {9600, static_cast<Parity>(position), 7, StopBits::kOne, FlowControl::kNone});
        EXPECT_EQ(s.parity, parity) << position;
        EXPECT_EQ(s.byteSize, 7);
    }
    // Position 3 is unknown, so the two stop bits set beforehand must survive; positions 0 and 1
    // must replace them.
    for (const auto& [position, stop] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
        SerialState s;
        s.stopBits = SerialState::kTwoStopBits;
        vellum::ApplyLineSettings(s, {9600, Parity::kNone, 8, static_cast<StopBits>(position), FlowControl::kNone});
        EXPECT_EQ(s.stopBits, stop) << position;
    }
    SerialState s;
    s.outxCtsFlow = s.outX = true;
    // 6 is not a known mode, so both flags stay set. That differs from kNone, which is a known
    // mode and clears them.
    vellum::ApplyLineSettings(s, Line(static_cast<FlowControl>(6)));
    EXPECT_TRUE(s.outxCtsFlow);
    EXPECT_TRUE(s.outX);
}

TEST(CSerialPort, OpenOnOpenPortClosesTheOldOneFirst)
{
    Fixture f;
    f.port.Open(1, Line(FlowControl::kNone));
    f.port.Open(2, Line(FlowControl::kNone));
    EXPECT_EQ(f.line->opened, (std::vector<std::string>{"/dev/fake1", "/dev/fake2"}));
    EXPECT_TRUE(f.line->open);
}

// Which signal can hold the port follows from the mode given to Open: CTS in kCtsRts, DSR in
// kDsrDtr, a received XOFF in kXonXoff. Each part has its own fixture, so no held signal carries
// over.
TEST(CSerialPort, HeldLinesMakeThePortNotReady)
{
    Fixture f;
    f.port.Open(1, Line(FlowControl::kCtsRts));
    EXPECT_TRUE(f.port.IsReady());
    f.line->cts = false;
    EXPECT_FALSE(f.port.IsReady());

    Fixture d;
    d.port.Open(1, Line(FlowControl::kDsrDtr));
    d.line->dsr = false;
    EXPECT_FALSE(d.port.IsReady());

    Fixture x;
    x.port.Open(1, Line(FlowControl::kXonXoff));
    x.line->cts = false; // not looked at without CTS flow
    EXPECT_TRUE(x.port.IsReady());
    x.line->xoffHeld = true;
    EXPECT_FALSE(x.port.IsReady());
}

TEST(CSerialPort, WriteNowHandsOverOnlyWhatTheLineTakes)
{
    Fixture f;
    f.port.Open(1, Line(FlowControl::kNone));
    const std::string command = "PD1,2;";
    f.line->room = 3;
    // WriteNow returns how many bytes were taken, and going on from there is up to the caller. The
    // six bytes pass as 3, 2 and 1, although the last call has room for 10.
    size_t taken = f.port.WriteNow(command.data(), command.size());
    EXPECT_EQ(taken, 3u);
    f.line->room = 2;
    taken += f.port.WriteNow(command.data() + taken, command.size() - taken);
    EXPECT_EQ(taken, 5u);
    f.line->room = 10;
    taken += f.port.WriteNow(command.data() + taken, command.size() - taken);
    EXPECT_EQ(taken, 6u);
    EXPECT_EQ(f.line->written, "PD1,2;");
}

TEST(CSerialPort, SystemFailuresAreTracedAndRaised)
{
    struct Case {
        // A pointer to member, so that each case can name the errno field of the line state that
        // it sets.
        int FakeLineState::*fault;
        const char* trace;
        // Once the device itself has opened, a failure while reading or setting its state leaves
        // the port open, and closing it is left to the caller.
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
        EXPECT_EQ(Raised([&] { f.port.Open(1, Line(FlowControl::kCtsRts)); }).error, EIO);
        EXPECT_EQ(trace.texts, std::vector<std::string>{c.trace});
        EXPECT_EQ(f.port.IsOpen(), c.stillOpen);
        EXPECT_EQ(f.line->open, c.stillOpen);
    }

    // The second half covers calls on a port that opened normally. Both faults add to the same
    // trace, so the order of the two texts is checked as well.
    TraceCapture trace;
    Fixture f;
    f.port.Open(1, Line(FlowControl::kNone));
    f.line->failWrite = EIO;
    EXPECT_EQ(Raised([&] { f.port.WriteNow("x", 1); }).error, EIO);
    f.line->failStatus = ENXIO;
    EXPECT_EQ(Raised([&] { f.port.IsReady(); }).error, ENXIO);
    EXPECT_EQ(trace.texts,
              (std::vector<std::string>{"Failed in call to WriteFile\n", "Failed in call to ClearCommError\n"}));
}

// The kernel would keep a close waiting on a held queue for half a minute; whatever is meant to
// reach the plotter has been drained before the close.
TEST(CSerialPort, CloseDropsAQueueThatIsStillHeld)
{
    Fixture f;
    f.port.Open(1, Line(FlowControl::kNone));
    // written and queued are set together, as if the line had accepted 1000 bytes and sent none;
    // with drainPerQuery at 0 the queue never empties by itself.
    f.line->written = std::string(1000, 'x');
    f.line->queued = 1000;
    f.line->drainPerQuery = 0;
    f.port.Close();
    EXPECT_FALSE(f.line->open);
    EXPECT_EQ(f.line->discarded, 1000);
    // No time may pass on the fake clock: Close throws the queue away instead of waiting for it.
    EXPECT_EQ(f.clock.slept, 0u);
}

// The termios layer itself, on a pseudo-terminal standing in for a serial device.
class TermiosLine : public ::testing::Test {
protected:
    // The slave can be opened only after grantpt and unlockpt. ptsname returns a static buffer
    // that a later call may overwrite, so the name is copied into a string.
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        device = ::ptsname(master);
    }
    // The ports are locals of the test bodies, so they are already closed when the master goes.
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
    // The name function ignores the port number, so any valid number leads to the pseudo-terminal.
    CSerialPort port([this](int) { return device; });
    port.Open(1, Line(FlowControl::kXonXoff));
    const termios t = SlaveTermios();
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    // With output processing on, the kernel could rewrite bytes on their way out; with ICANON,
    // ECHO or ISIG on, it would hold input back by lines, echo it or turn some of it into signals.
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
    port.Open(1, {250000, Parity::kMark, 7, StopBits::kTwo, FlowControl::kCtsRts});
    // A pseudo-terminal forces eight bits and no parity enable; the rest of the word shows.
    const termios t = SlaveTermios();
    // CMSPAR makes the parity bit constant and PARODD chooses its value: both together give mark
    // parity, CMSPAR alone space parity.
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD | CMSPAR));
    EXPECT_NE(t.c_cflag & CSTOPB, tcflag_t(0));
    EXPECT_NE(t.c_cflag & CRTSCTS, tcflag_t(0));
    vellum::SerialState state;
    port.GetState(state);
    // No termios speed constant exists for 250000, so the rate is read back through GetState and
    // not compared with a B value.
    EXPECT_EQ(state.baudRate, 250000);
}

TEST_F(TermiosLine, SecondOpenOfTheSameDeviceIsRefused)
{
    CSerialPort first([this](int) { return device; });
    first.Open(1, Line(FlowControl::kNone));
    CSerialPort second([this](int) { return device; });
    // The first port is still open here. The second must fail with EBUSY, as two ports writing to
    // one line could mix their commands.
    EXPECT_EQ(Raised([&] { second.Open(1, Line(FlowControl::kNone)); }).error, EBUSY);
}

TEST_F(TermiosLine, XoffFromTheReceiverHoldsTheSenderUntilXon)
{
    CSerialPort port([this](int) { return device; });
    port.Open(1, Line(FlowControl::kXonXoff));
    EXPECT_TRUE(port.IsReady());
    const char xoff = 0x13, xon = 0x11;
    // What is written to the master arrives as input at the slave, so here the test plays the
    // receiver that sends XOFF.
    ASSERT_EQ(::write(master, &xoff, 1), 1);
    EXPECT_TRUE(Eventually([&] { return !port.IsReady(); }));
    const std::string command = "PU0,0;";
    size_t taken = port.WriteNow(command.data(), command.size());
    // A held line may still take part of the command, so the test asks only that not all of it
    // went through.
    EXPECT_LT(taken, command.size());
    ASSERT_EQ(::write(master, &xon, 1), 1);
    // Each pass goes on after the bytes already taken, so none is sent twice. Fifty waits of up to
    // 100 ms limit the loop to about five seconds if the line never resumes.
    for (int i = 0; i < 50 && taken < command.size(); ++i) {
        port.WaitWritable(100);
        taken += port.WriteNow(command.data() + taken, command.size() - taken);
    }
    EXPECT_EQ(taken, command.size());
    char got[16] = {};
    pollfd p{master, POLLIN, 0};
    // Polling first makes a command that never arrives fail the test after two seconds, where a
    // bare read would block for good.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(::read(master, got, sizeof got), 6);
    EXPECT_EQ(std::string(got, 6), "PU0,0;");
}
