// The virtual plotter's line faults. End-to-end tests of the sender trust them to misbehave on
// cue, so a fault that quietly fails to happen would let those tests pass for nothing.
#include "plot_support.h"
#include "support/virtual_plotter.h"

#include <cerrno>
#include <cstring>
#include <termios.h>

using namespace plottest;

namespace {

class VirtualPlotterFaults : public PlotTest {
protected:
    void TearDown() override
    {
        if (line >= 0) ::close(line);
    }

    // Starts the plotter and opens its line the way a sender does, without blocking. The line is
    // fast, so bytes taken off it when they should not be show at once.
    void Start(const std::vector<std::string>& faults)
    {
        std::vector<std::string> options = {"--baud", "1000000"};
        options.insert(options.end(), faults.begin(), faults.end());
        plotter = std::make_unique<VirtualPlotter>(dir, options);
        const std::string device = plotter->device;
        ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;
        line = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(line, 0);
        termios t{};
        ::tcgetattr(line, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(line, TCSANOW, &t);
    }

    // Writes n more bytes of a running pattern, or until the line takes no more; the errno then.
    int Send(size_t n)
    {
        while (n > 0) {
            std::string chunk;
            for (size_t i = 0; i < std::min<size_t>(n, 4096); ++i) chunk += char('a' + (sent.size() + i) % 26);
            const ssize_t w = ::write(line, chunk.data(), chunk.size());
            if (w < 0) return errno;
            sent.append(chunk, 0, size_t(w));
            n -= size_t(w);
        }
        return 0;
    }

    // The next byte the plotter sends back, -1 when none comes within timeoutMs.
    int FlowByte(int timeoutMs)
    {
        pollfd p{line, POLLIN, 0};
        unsigned char c = 0;
        return ::poll(&p, 1, timeoutMs) == 1 && ::read(line, &c, 1) == 1 ? c : -1;
    }

    double HeldSeconds() const { return plotter->Figure("held_seconds"); }

    std::string Stop()
    {
        EXPECT_EQ(plotter->Stop(), 0);
        return plotter->Received();
    }

    std::unique_ptr<VirtualPlotter> plotter;
    int line = -1;
    std::string sent;
};

TEST_F(VirtualPlotterFaults, HoldStopsTheLineForItsTimeThenTakesEverythingInOrder)
{
    Start({"--hold-at", "1000", "--hold-for", "1"});
    ASSERT_EQ(Send(1000), 0);
    EXPECT_EQ(plotter->NextEvent(5000), "receiving");
    ASSERT_EQ(plotter->NextEvent(5000), "held");
    EXPECT_EQ(FlowByte(1000), 0x13);
    // Nothing is taken off the line while held, so a sender that goes on writing fills it for
    // good. The kernel passes some of it along in steps, so it counts as full once it stays so.
    size_t before = 0;
    for (int round = 0; round < 10 && sent.size() != before; ++round) {
        before = sent.size();
        ASSERT_EQ(Send(size_t(1) << 22), EAGAIN);
        ::usleep(50000);
    }
    EXPECT_EQ(sent.size(), before) << "the plotter took bytes while holding";
    EXPECT_EQ(plotter->NextEvent(5000), "released");
    EXPECT_EQ(FlowByte(1000), 0x11);

    const std::string received = Stop();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "bytes lost, changed or out of order";
    EXPECT_GE(HeldSeconds(), 0.999);
}

TEST_F(VirtualPlotterFaults, HoldForeverLastsUntilStoppedAndStillWritesWhatWasSent)
{
    Start({"--hold-at", "0", "--hold-for", "forever"});
    ASSERT_EQ(plotter->NextEvent(5000), "held");
    EXPECT_EQ(FlowByte(1000), 0x13);
    ASSERT_EQ(Send(300), 0);
    EXPECT_EQ(plotter->NextEvent(300), "") << "the hold ended by itself";

    EXPECT_EQ(Stop(), sent);
    EXPECT_GT(HeldSeconds(), 0.29);
}

TEST_F(VirtualPlotterFaults, VanishedLineFailsTheSenderAndKeepsWhatArrivedBefore)
{
    Start({"--vanish-at", "500"});
    ASSERT_EQ(Send(800), 0);
    EXPECT_EQ(plotter->NextEvent(5000), "receiving");
    ASSERT_EQ(plotter->NextEvent(5000), "vanished");
    pollfd p{line, POLLOUT, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    EXPECT_EQ(Send(10), EIO);

    EXPECT_EQ(Stop(), sent.substr(0, 500));
}

// Tests wait on the figures instead of sleeping, so they must tell the truth before the stop.
TEST_F(VirtualPlotterFaults, FiguresAreKeptUpToDateWhileItRuns)
{
    Start({"--hold-at", "500", "--hold-for", "forever"});
    ASSERT_EQ(Send(800), 0);
    EXPECT_EQ(plotter->NextEvent(5000), "receiving");
    ASSERT_EQ(plotter->NextEvent(5000), "held");
    EXPECT_TRUE(plotter->WaitForFigure("held_seconds", 0.2, 5000)) << "a hold still going is not counted";
    EXPECT_EQ(plotter->Figure("received"), 500);
    EXPECT_EQ(plotter->Figure("xoff"), 1);

    EXPECT_EQ(Stop(), sent);
}

// A record that cannot be written fails the run by name, or a test would read an empty record as
// "nothing arrived".
TEST_F(VirtualPlotterFaults, RecordThatCannotBeWrittenIsSaidWithTheReason)
{
    const std::string record = (dir / "gone" / "received").string();
    Start({"--record", record});
    ASSERT_EQ(Send(100), 0);
    EXPECT_EQ(plotter->Stop(), 1);
    EXPECT_NE(
        ReadAll(dir / "plotter.err").find("virtualplotter: cannot write " + record + ": " + std::strerror(ENOENT)),
        std::string::npos)
        << ReadAll(dir / "plotter.err");
}

TEST_F(VirtualPlotterFaults, IncompleteOrMalformedFaultOptionsAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--hold-at", "10"},
        {"--hold-for", "1"},
        {"--hold-at", "10", "--hold-for", "soon"},
        {"--hold-at", "10", "--hold-for", "2s"},
        {"--stats-every", "20"}, // figures while running need a file to go to
    };
    for (const auto& options : cases) {
        std::vector<std::string> args = {ProgramBeside("virtualplotter")};
        args.insert(args.end(), options.begin(), options.end());
        ChildProcess child(args, dir / "plotter.err", false);
        EXPECT_EQ(child.Wait(), 2) << options.back();
        EXPECT_NE(ReadAll(dir / "plotter.err").find("--hold-at BYTES"), std::string::npos);
    }
}

} // namespace
