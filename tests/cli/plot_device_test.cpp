// vellum-plot plot to a serial device: the virtual plotter on a pseudo-terminal stands in for
// the plotter and holds the line with XON/XOFF.
#include "core/output/output_fakes.h"
#include "output/plot_job.h"
#include "plot_support.h"
#include "readers/drawing_loader.h"
#include "support/cancelled_plot.h"
#include "support/virtual_plotter.h"
#include "support/worked_streams.h"
#include "support/zigzag.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using vellum::ReadDrawing;

using namespace plottest;

namespace {

class PlotToDeviceCommand : public PlotTest {
protected:
    // Starts the virtual plotter with its line options; false when it gives no device.
    bool StartPlotter(const std::vector<std::string>& lineOptions)
    {
        plotter = std::make_unique<VirtualPlotter>(dir, lineOptions);
        device = plotter->device;
        return plotter->Started();
    }
    // Stops it and returns everything it received.
    std::string StopPlotter()
    {
        EXPECT_EQ(plotter->Stop(), 0);
        return plotter->Received();
    }
    long HoldsSent() const { return long(plotter->Figure("xoff")); }

    // The zigzag of n points as an HP-GL file.
    std::string WriteZigzag(int n)
    {
        const fs::path path = dir / "zigzag.plt";
        std::ofstream(path) << ZigzagPlt(n);
        return path.string();
    }

    // vellum-plot started by the test itself, to be signalled while it plots.
    std::unique_ptr<ChildProcess> StartSender(const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {ProgramBeside("vellum-plot"), "plot"};
        args.insert(args.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(args, dir / "plot.err", false);
    }
    // Waits until the sender has said text on its standard error; false after a deadline that
    // only a broken sender reaches.
    bool SenderSays(const std::string& text) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ReadAll(dir / "plot.err").find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::unique_ptr<VirtualPlotter> plotter;
    std::string device;
};

// The stream the plot job sends for one whole-drawing item, computed in this process.
std::string DeviceStream(const std::string& path, bool showBlock)
{
    vellum::NoProgress progress;
    PlotterSettings settings;
    settings.showBlock = showBlock;
    settings.flowControl = 0;
    FakeSerialPlotter memory;
    const auto load = [](const std::string& p, CPolylineArray& d) { return ReadDrawing(p, ReadContext{}, d); };
    vellum::PlotToDevice(settings, {PlotItem{path, 0, 0}}, memory.plotter, progress, load, nullptr);
    return memory.line->written;
}

} // namespace

TEST_F(PlotToDeviceCommand, WorkedExampleThroughASlowPlotterArrivesExactly)
{
    const fs::path png = dir / "plot.png";
    ASSERT_TRUE(StartPlotter({"--baud", "4800", "--buffer", "32", "--plot-rate", "300", "--png", png.string()}));
    const Run run =
        VellumPlot({"--set", "flowControl=5", "--set", "showBlock=1", "--device", device, Fixture("example.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StopPlotter(), kWorkedDeviceStream);
    EXPECT_EQ(ReadAll(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(PlotToDeviceCommand, PlotterHoldingTheLineIsWaitedForNeverOverrun)
{
    // About 60 KB, three times what the pseudo-terminal itself holds, into a plotter with a 4 KB
    // buffer that plots slower than the line brings data: the sender must wait on XOFF.
    const std::string drawing = WriteZigzag(5000);
    const std::string expected = DeviceStream(drawing, false);
    ASSERT_GT(expected.size(), 50000u);
    ASSERT_TRUE(StartPlotter({"--baud", "1000000", "--buffer", "4096", "--plot-rate", "60000"}));
    const Run run = VellumPlot({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, drawing});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string received = StopPlotter();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected); // 60 KB: a size mismatch says more than a dump
    EXPECT_GT(HoldsSent(), 0);
}

TEST_F(PlotToDeviceCommand, CtrlCCancelsAndStillEndsThePlot)
{
    const std::string drawing = WriteZigzag(5000);
    const std::string full = DeviceStream(drawing, false);
    // At 9600 baud the whole plot would take about a minute.
    ASSERT_TRUE(StartPlotter({"--baud", "9600", "--buffer", "1024"}));
    const auto sender = StartSender({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, drawing});
    ASSERT_EQ(plotter->NextEvent(20000), "receiving");
    // Some way into the plot: a few hundred bytes, a fraction of a second on this line.
    ASSERT_TRUE(plotter->WaitForFigure("received", 300, 30000));
    sender->Signal(SIGINT);
    EXPECT_EQ(sender->Wait(), 4) << ReadAll(dir / "plot.err");
    const std::string received = StopPlotter();

    ExpectCancelledPlot(received, full);
}

// A plotter that holds the line just before the end of a plot used to lose its end commands
// after five seconds, with exit status 0. They are waited for, and the wait is shown.
TEST_F(PlotToDeviceCommand, HoldBeforeTheEndIsWaitedOutAndShown)
{
    // The hold begins further from the end than the pseudo-terminal can hold, so the sender
    // itself must wait through it.
    const std::string drawing = WriteZigzag(5000);
    const std::string expected = DeviceStream(drawing, false);
    const std::string holdAt = std::to_string(expected.size() - 40000);
    // Five seconds, well past the two after which the wait is shown, even on a loaded machine.
    ASSERT_TRUE(StartPlotter({"--baud", "1000000", "--hold-at", holdAt, "--hold-for", "5"}));
    const Run run = VellumPlot({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, drawing});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("waiting for the plotter (2 s)"), std::string::npos) << run.err;
    EXPECT_EQ(StopPlotter(), expected);
}

TEST_F(PlotToDeviceCommand, WaitLimitGivesUpOnAHeldLineWithStatusThree)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--hold-at", "20", "--hold-for", "forever"}));
    const auto start = std::chrono::steady_clock::now();
    const Run run = VellumPlot(
        {"--set", "flowControl=5", "--set", "showBlock=0", "--wait-limit", "1", "--device", device, WriteZigzag(3000)});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("gave up"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("end commands not delivered"), std::string::npos) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// The plotter's end of the line goes away in mid-job, as a pulled USB adapter does. The job
// used to retry for ever; it ends within seconds, naming the device, the reason and the block.
TEST_F(PlotToDeviceCommand, VanishedDeviceEndsTheJobWithItsReason)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--vanish-at", "2000"}));
    const auto start = std::chrono::steady_clock::now();
    const Run run =
        VellumPlot({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, WriteZigzag(5000)});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(run.err.find(device), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("block 1 of"), std::string::npos) << run.err;
}

// Ctrl-C while the plotter holds for ever: the end commands wait, a second Ctrl-C gives that
// up, and the operator hears that the pen may still be down.
TEST_F(PlotToDeviceCommand, SecondCtrlCAbandonsTheEndCommandsAndSaysSo)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--hold-at", "3000", "--hold-for", "forever"}));
    const auto sender =
        StartSender({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, WriteZigzag(8000)});
    ASSERT_EQ(plotter->NextEvent(20000), "receiving");
    ASSERT_EQ(plotter->NextEvent(20000), "held");
    sender->Signal(SIGINT);
    // The second press once the sender shows that it waits for the end commands.
    ASSERT_TRUE(SenderSays("to take the end commands")) << ReadAll(dir / "plot.err");
    sender->Signal(SIGINT);
    EXPECT_EQ(sender->Wait(), 3);
    const std::string err = ReadAll(dir / "plot.err");
    EXPECT_NE(err.find("end commands not delivered"), std::string::npos) << err;
    EXPECT_NE(err.find("pen down"), std::string::npos) << err;
}

TEST_F(PlotToDeviceCommand, DeviceThatCannotBeOpenedIsNamedWithTheReason)
{
    const std::string missing = (dir / "no-such-tty").string();
    const Run run = VellumPlot({"--device", missing, Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(missing + ": No such file or directory"), std::string::npos) << run.err;
}

// A network plotter gets the stream of the serial line byte for byte.
TEST_F(PlotToDeviceCommand, NetworkPlotterGetsTheSerialStream)
{
    ASSERT_TRUE(StartPlotter({"--tcp", "0", "--baud", "115200", "--buffer", "64", "--plot-rate", "3000"}));
    const Run run = VellumPlot({"--set", "showBlock=1", "--device", device, Fixture("example.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StopPlotter(), kWorkedDeviceStream);
}

TEST_F(PlotToDeviceCommand, NetworkPlotterThatRefusesOrResetsFailsWithTheReason)
{
    // Nobody listens on the port of a plotter that has just been stopped.
    ASSERT_TRUE(StartPlotter({"--tcp", "0"}));
    const std::string gone = device;
    StopPlotter();
    Run run = VellumPlot({"--device", gone, Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(gone + ": Connection refused"), std::string::npos) << run.err;

    // One that is switched off in mid-job resets the connection.
    ASSERT_TRUE(StartPlotter({"--tcp", "0", "--baud", "115200", "--vanish-at", "3000"}));
    const auto start = std::chrono::steady_clock::now();
    run = VellumPlot({"--set", "showBlock=0", "--device", device, WriteZigzag(5000)});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(run.err.find("Connection reset by peer"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("block 1 of"), std::string::npos) << run.err;
}

// A network plotter that stops reading holds the sender, which can still be cancelled.
TEST_F(PlotToDeviceCommand, NetworkPlotterThatStopsReadingIsWaitedForAndCancellable)
{
    ASSERT_TRUE(StartPlotter({"--tcp", "0", "--baud", "115200", "--hold-at", "3000", "--hold-for", "forever"}));
    const auto sender = StartSender({"--set", "showBlock=0", "--device", device, WriteZigzag(8000)});
    ASSERT_EQ(plotter->NextEvent(20000), "receiving");
    ASSERT_EQ(plotter->NextEvent(20000), "held");
    // The network holds much more than a serial line: the sender fills it before it is held.
    ASSERT_TRUE(SenderSays("waiting for the plotter (")) << ReadAll(dir / "plot.err");
    sender->Signal(SIGINT);
    ASSERT_TRUE(SenderSays("to take the end commands")) << ReadAll(dir / "plot.err");
    sender->Signal(SIGINT);
    EXPECT_EQ(sender->Wait(), 3);
    const std::string err = ReadAll(dir / "plot.err");
    EXPECT_NE(err.find("cancelled at block"), std::string::npos) << err;
    EXPECT_NE(err.find("end commands not delivered"), std::string::npos) << err;
}

// A FIFO stands in for a USB printer-class plotter: a plain byte stream, no line settings.
TEST_F(PlotToDeviceCommand, PlainDeviceGetsTheSerialStreamAndAReaderThatGoesAwayFails)
{
    const std::string fifo = (dir / "lp0").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadAll(fifo); });
    // The reader opens in its own time; until it has, the device reports that nobody reads.
    Run run;
    for (int i = 0; i < 100; ++i) {
        run = VellumPlot({"--set", "showBlock=1", "--device", fifo, Fixture("example.plt")});
        if (run.status != 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, kWorkedDeviceStream);

    std::thread leaver([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char some[64];
        (void)::read(fd, some, sizeof some);
        ::close(fd);
    });
    for (int i = 0; i < 100; ++i) {
        run = VellumPlot({"--set", "showBlock=0", "--device", fifo, WriteZigzag(20000)});
        if (run.err.find("nobody reads") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    leaver.join();
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Broken pipe"), std::string::npos) << run.err;
}

// The plotter draws the same picture whichever way the points are written.
TEST_F(PlotToDeviceCommand, EveryOutputEncodingDrawsTheSamePicture)
{
    const std::string drawing = WriteZigzag(3000);
    std::string first;
    for (const char* encoding : {"classic", "compact", "pe"}) {
        const fs::path png = dir / (std::string(encoding) + ".png");
        ASSERT_TRUE(StartPlotter({"--tcp", "0", "--baud", "1000000", "--png", png.string()}));
        const Run run = VellumPlot({"--set", "showBlock=1", "--encoding", encoding, "--device", device, drawing});
        EXPECT_EQ(run.status, 0) << encoding << run.err;
        StopPlotter();
        const std::string picture = ReadAll(png);
        ASSERT_GT(picture.size(), 100u) << encoding;
        if (first.empty())
            first = picture;
        else
            EXPECT_TRUE(picture == first) << encoding << " draws another picture";
    }
}

// SIGTERM (a shutdown), SIGHUP (a closed terminal or ssh session) and SIGQUIT ended the program at
// once, with the pen down after a cut command.
TEST_F(PlotToDeviceCommand, SignalsOfAnEndingSessionCancelLikeCtrlC)
{
    const std::string drawing = WriteZigzag(5000);
    const std::string full = DeviceStream(drawing, false);
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(StartPlotter({"--baud", "9600", "--buffer", "1024"}));
        const auto sender =
            StartSender({"--set", "flowControl=5", "--set", "showBlock=0", "--device", device, drawing});
        ASSERT_EQ(plotter->NextEvent(20000), "receiving");
        ASSERT_TRUE(plotter->WaitForFigure("received", 300, 30000));
        sender->Signal(signal);
        EXPECT_EQ(sender->Wait(), 4) << ReadAll(dir / "plot.err");
        const std::string err = ReadAll(dir / "plot.err");
        EXPECT_NE(err.find("cancelled at block 1 of"), std::string::npos) << err;
        // A pseudo-terminal does not tell what it still holds.
        EXPECT_NE(err.find("the plotter may still draw everything it had received"), std::string::npos) << err;
        ExpectCancelledPlot(StopPlotter(), full);
    }
}

// The pseudo-terminal held more than the rest of block 1 when the plotter vanished, and block 2
// was named as the place to start again: following the advice lost the end of block 1.
TEST_F(PlotToDeviceCommand, VanishedPlotterNamesTheFirstBlockItMayLack)
{
    // Two blocks, the first about 63 KB; the plotter vanishes near its end.
    const std::string drawing = WriteZigzag(7000);
    ASSERT_TRUE(StartPlotter({"--baud", "1000000", "--buffer", "100000", "--vanish-at", "58000"}));
    const Run run = VellumPlot({"--set", "flowControl=0", "--set", "showBlock=0", "--device", device, drawing});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("at block 1 of"), std::string::npos) << run.err;
}

namespace {

// A network plotter of the test's own: it takes the connection and reads nothing; after
// resetAfterMs (when given) it resets the connection.
class SilentPlotter {
public:
    explicit SilentPlotter(int resetAfterMs) : listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        server = std::thread([this, resetAfterMs] {
            peer = ::accept(listener, nullptr, nullptr);
            if (peer < 0 || resetAfterMs < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(resetAfterMs));
            linger reset{1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(peer);
            peer = -1;
        });
    }
    ~SilentPlotter()
    {
        ::shutdown(listener, SHUT_RDWR);
        if (server.joinable()) server.join();
        if (peer >= 0) ::close(peer);
        ::close(listener);
    }
    std::string address;

private:
    int listener;
    int peer = -1;
    std::thread server;
};

} // namespace

// A plotter that never read the job, or reset it unread, gave exit status 0 within 0.1 s.
TEST_F(PlotToDeviceCommand, NetworkJobThePlotterNeverConfirmsFails)
{
    for (const int resetAfterMs : {-1, 1000}) {
        SCOPED_TRACE(resetAfterMs);
        const SilentPlotter silent(resetAfterMs);
        ASSERT_FALSE(silent.address.empty());
        const Run run = VellumPlot({"--wait-limit", "3", "--device", silent.address, Fixture("example.plt")});
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find(silent.address + ": the plotter did not confirm it took the job"), std::string::npos)
            << run.err;
        if (resetAfterMs >= 0) {
            EXPECT_NE(run.err.find("Connection reset by peer"), std::string::npos) << run.err;
        }
        EXPECT_NE(run.err.find("block 1 of"), std::string::npos) << run.err;
    }
}

// A FIFO whose reader opened it and never read gave exit status 0 at once.
TEST_F(PlotToDeviceCommand, PlainDeviceWhoseReaderTakesNothingIsAHold)
{
    const std::string fifo = (dir / "lp0").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Run run = VellumPlot({"--wait-limit", "1", "--device", fifo, Fixture("example.plt")});
    ::close(reader);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("end commands not delivered (the wait limit was reached)"), std::string::npos) << run.err;
}

// A serial device another program holds was said as "Resource temporarily unavailable".
TEST_F(PlotToDeviceCommand, DeviceHeldByAnotherProgramIsSaidToBeInUse)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200"}));
    const int other = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const Run run = VellumPlot({"--device", device, Fixture("hook.plt")});
    ::close(other);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(device + ": in use by another program"), std::string::npos) << run.err;
}

// A second job sent to a network plotter still busy with a first one printed "block 2/2 point 8/8"
// and exit status 0, though the plotter never read it.
TEST_F(PlotToDeviceCommand, SecondJobToABusyNetworkPlotterIsNotTakenForPlotted)
{
    ASSERT_TRUE(StartPlotter({"--tcp", "0", "--baud", "9600"}));
    const auto first = StartSender({"--set", "showBlock=0", "--device", device, WriteZigzag(20000)});
    ASSERT_EQ(plotter->NextEvent(20000), "receiving");
    const Run second = VellumPlot({"--wait-limit", "2", "--device", device, Fixture("example.plt")});
    EXPECT_EQ(second.status, 3) << second.err;
    EXPECT_NE(second.err.find("the plotter did not confirm it took the job"), std::string::npos) << second.err;
}
