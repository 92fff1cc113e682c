// The destinations beside the serial line: a network plotter over TCP and a plain device (a FIFO
// stands in for a USB printer-class plotter), each checked against the stream of the serial line.
#include "output/destination.h"
#include "output/network_channel.h"
#include "output/plain_device_channel.h"
#include "output/plot_job.h"
#include "output_fakes.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using vellum::ChannelAnswer;
using vellum::Destination;

namespace {

// A listening socket on loopback; Port() is where to connect.
class Listener {
public:
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        socklen_t length = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~Listener()
    {
        if (peer >= 0) ::close(peer);
        if (fd >= 0) ::close(fd);
    }
    int Accept()
    {
        peer = ::accept(fd, nullptr, nullptr);
        return peer;
    }
    // Everything the peer sends until it shuts down its side.
    std::string ReadAll()
    {
        std::string got;
        char chunk[4096];
        for (ssize_t n; (n = ::read(peer, chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
        return got;
    }
    void Close()
    {
        ::close(peer);
        peer = -1;
    }
    // Closes with a reset, as a plotter that is switched off in mid-job may.
    void Reset()
    {
        linger l{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(peer);
        peer = -1;
    }
    int port = 0;
    int fd = -1;
    int peer = -1;
};

PlotterSettings Settings()
{
    PlotterSettings s;
    s.showBlock = true;
    s.flowControl = 0;
    return s;
}

const std::vector<PointList> kStrip = {{{0, 0}, {20000, 0}, {20000, 1000}, {0, 1000}, {0, 0}}};

// The worked strip plotted through a plotter whose port leads to destination.
vellum::PlotJobResult PlotTo(const std::string& destination)
{
    vellum::PlotterChannels channels;
    channels.deviceForPort = [destination](int) { return destination; };
    CPlotter plotter(channels);
    vellum::NoProgress progress;
    const CPolylineArray drawing = MakeDrawing(kStrip);
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    return vellum::PlotToDevice(Settings(), {PlotItem{"strip", 0, 1}}, plotter, progress, load, nullptr);
}

std::string SerialStream()
{
    FakeSerialPlotter serial;
    vellum::NoProgress progress;
    const CPolylineArray drawing = MakeDrawing(kStrip);
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    vellum::PlotToDevice(Settings(), {PlotItem{"strip", 0, 1}}, serial.plotter, progress, load, nullptr);
    return serial.line->written;
}

} // namespace

TEST(Destination, DevicePathsAndNetworkPlotters)
{
    struct Case {
        const char* text;
        bool ok;
        Destination::Kind kind;
        const char* where; // path or host
        int port;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", true, Destination::kDevice, "/dev/ttyUSB0", 9100},
        {"./plotter.fifo", true, Destination::kDevice, "./plotter.fifo", 9100},
        {"192.168.1.40:9100", true, Destination::kNetwork, "192.168.1.40", 9100},
        {"192.168.1.40", true, Destination::kNetwork, "192.168.1.40", 9100},
        {"plotter.local:4000", true, Destination::kNetwork, "plotter.local", 4000},
        {"[fe80::1]:9101", true, Destination::kNetwork, "fe80::1", 9101},
        {"[::1]", true, Destination::kNetwork, "::1", 9100},
        {"host:0", false, Destination::kNetwork, "", 0},
        {"host:65536", false, Destination::kNetwork, "", 0},
        {"host:91x", false, Destination::kNetwork, "", 0},
        {":9100", false, Destination::kNetwork, "", 0},
        {"[::1", false, Destination::kNetwork, "", 0},
    };
    for (const Case& c : cases) {
        Destination d;
        std::string error;
        EXPECT_EQ(Destination::Parse(c.text, d, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(c.kind == Destination::kDevice ? d.path : d.host, c.where) << c.text;
        if (c.kind == Destination::kNetwork) {
            EXPECT_EQ(d.port, c.port) << c.text;
        }
    }
}

TEST(NetworkChannel, JobOverTcpArrivesExactlyAsOnTheSerialLine)
{
    Listener plotter;
    std::string received;
    std::thread peer([&] {
        if (plotter.Accept() >= 0) received = plotter.ReadAll();
        plotter.Close(); // a plotter confirms the job it took by closing its side
    });
    const vellum::PlotJobResult result = PlotTo("127.0.0.1:" + std::to_string(plotter.port));
    peer.join();
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
    EXPECT_EQ(result.end, vellum::EndOutcome::kDelivered);
    EXPECT_EQ(received, SerialStream());
}

TEST(NetworkChannel, RefusedConnectionFailsAtOnceWithTheReason)
{
    int port = 0;
    {
        Listener closed; // bound a moment ago, closed now: nobody listens there
        port = closed.port;
    }
    const vellum::PlotJobResult result = PlotTo("127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kOpenFailed);
    EXPECT_EQ(result.failure.error, ECONNREFUSED);
    EXPECT_EQ(result.failure.device, "127.0.0.1:" + std::to_string(port));
}

TEST(NetworkChannel, PlotterThatStopsReadingHoldsAndOneThatResetsFails)
{
    Listener plotter;
    vellum::NetworkChannel channel("127.0.0.1", plotter.port, vellum::SystemClock());
    ASSERT_TRUE(channel.Open());
    ASSERT_GE(plotter.Accept(), 0);
    // Nobody reads: the small send buffer and the peer's window fill, then the line holds.
    const std::string chunk(4096, 'x');
    size_t sent = 0;
    ChannelAnswer answer;
    for (int i = 0; i < 1000; ++i) {
        answer = channel.Write(chunk, 10);
        if (answer.kind != ChannelAnswer::kTaken) break;
        sent += answer.taken;
    }
    EXPECT_EQ(answer.kind, ChannelAnswer::kNotReady);
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, 1000u * chunk.size());

    plotter.Reset();
    for (int i = 0; i < 50 && answer.kind != ChannelAnswer::kFailed; ++i) answer = channel.Write(chunk, 20);
    EXPECT_EQ(answer.kind, ChannelAnswer::kFailed);
    EXPECT_TRUE(channel.Failure().error == ECONNRESET || channel.Failure().error == EPIPE) << channel.Failure().error;
}

TEST(PlainDeviceChannel, FifoGetsTheSerialStreamAndAReaderThatGoesAwayIsAFailure)
{
    ScratchDir scratch;
    const std::string fifo = (scratch.Path() / "plotter").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(vellum::IsPlainDevice(fifo));

    std::string received;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) received.append(chunk, size_t(n));
        ::close(fd);
    });
    // The reader opens in its own time; a plot that finds nobody yet is refused, not blocked.
    vellum::PlotJobResult result;
    for (int i = 0; i < 200; ++i) {
        result = PlotTo(fifo);
        if (result.outcome != vellum::PlotOutcome::kOpenFailed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
    EXPECT_EQ(received, SerialStream());

    // A reader that takes a little and goes away.
    std::thread leaver([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char some[16];
        (void)::read(fd, some, sizeof some);
        ::close(fd);
    });
    vellum::PlainDeviceChannel channel(fifo, vellum::SystemClock());
    bool opened = false;
    for (int i = 0; i < 1000 && !(opened = channel.Open()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!opened) {
        // The reader still waits in its open for a writer: be one, so it can end.
        ::close(::open(fifo.c_str(), O_WRONLY));
        leaver.join();
        FAIL() << "the FIFO never opened: " << channel.Failure().Reason();
    }
    ChannelAnswer answer;
    for (int i = 0; i < 100 && answer.kind != ChannelAnswer::kFailed; ++i) {
        answer = channel.Write("PD1,2;", 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    leaver.join();
    EXPECT_EQ(answer.kind, ChannelAnswer::kFailed);
    EXPECT_EQ(channel.Failure().error, EPIPE);
}

TEST(PlainDeviceChannel, TerminalsAndMissingPathsAreNotPlainDevices)
{
    EXPECT_FALSE(vellum::IsPlainDevice("/nonexistent/device"));
    EXPECT_FALSE(vellum::IsPlainDevice("/etc/hostname")); // a regular file
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    EXPECT_FALSE(vellum::IsPlainDevice(::ptsname(master)));
    ::close(master);
    EXPECT_TRUE(vellum::IsPlainDevice("/dev/null"));
}

namespace {

// Waits as long as the plotter holds, up to 300 ms of holding, then gives up.
class ShortPatience final : public vellum::NoProgress {
public:
    bool PlotterHeld(uint64_t heldMs, bool) override { return heldMs < 300; }
};

vellum::PlotJobResult PlotPatiently(const std::string& destination)
{
    vellum::PlotterChannels channels;
    channels.deviceForPort = [destination](int) { return destination; };
    CPlotter plotter(channels);
    ShortPatience progress;
    const CPolylineArray drawing = MakeDrawing(kStrip);
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    return vellum::PlotToDevice(Settings(), {PlotItem{"strip", 0, 1}}, plotter, progress, load, nullptr);
}

} // namespace

// A plotter busy with another job, or one that takes the connection and never reads, used to
// count as plotted once its kernel had acknowledged the bytes.
TEST(NetworkChannel, JobCountsOnlyOnceThePlotterClosesItsSide)
{
    for (const bool resets : {false, true}) {
        SCOPED_TRACE(resets ? "resets" : "never reads");
        Listener plotter;
        std::thread peer([&] {
            if (plotter.Accept() < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (resets) plotter.Reset();
        });
        const vellum::PlotJobResult result = PlotPatiently("127.0.0.1:" + std::to_string(plotter.port));
        peer.join();
        EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
        EXPECT_NE(result.end, vellum::EndOutcome::kDelivered);
        EXPECT_EQ(result.failure.device, "127.0.0.1:" + std::to_string(plotter.port));
        EXPECT_EQ(result.failure.Reason().rfind(vellum::NetworkChannel::kNotConfirmed, 0), 0u)
            << result.failure.Reason();
        if (resets) {
            EXPECT_NE(result.failure.Reason().find("Connection reset by peer"), std::string::npos);
        }
        // Nothing counts as finished: the plotter may lack all of it.
        EXPECT_EQ(result.stoppedPath, "strip");
    }
}

// A FIFO whose reader opened it and reads nothing used to take a small job for plotted at once.
TEST(PlainDeviceChannel, ReaderThatTakesNothingHoldsTheEndOfTheJob)
{
    ScratchDir scratch;
    const std::string fifo = (scratch.Path() / "plotter").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const vellum::PlotJobResult result = PlotPatiently(fifo);
    ::close(reader);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
    EXPECT_EQ(result.end, vellum::EndOutcome::kAbandoned);
}

// A device another program holds was said as "Resource temporarily unavailable".
TEST(PlainDeviceChannel, DeviceHeldByAnotherProgramIsSaidSo)
{
    ScratchDir scratch;
    const std::string fifo = (scratch.Path() / "plotter").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int other = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const vellum::PlotJobResult result = PlotPatiently(fifo);
    ::close(other);
    ::close(reader);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kOpenFailed);
    EXPECT_EQ(result.failure.Reason(), "in use by another program");
}
