// vellum-plot plot --flow buffer-query|enq-ack into the virtual plotter without XON/XOFF: the
// sender asks the plotter for room over the data line and never overruns it.
#include "core/output/output_fakes.h"
#include "output/plot_job.h"
#include "plot_support.h"
#include "readers/drawing_loader.h"
#include "support/handshake_stream.h"
#include "support/virtual_plotter.h"
#include "support/zigzag.h"

#include <algorithm>
#include <fstream>
#include <regex>

using namespace plottest;

namespace {

class PlotHandshake : public PlotTest {
protected:
    bool StartPlotter(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--no-xon", "--buffer", "256"});
        plotter = std::make_unique<VirtualPlotter>(dir, options);
        return plotter->Started();
    }
    std::string StopPlotter()
    {
        EXPECT_EQ(plotter->Stop(), 0);
        return plotter->Received();
    }
    std::string WriteZigzag(int n)
    {
        const fs::path path = dir / "zigzag.plt";
        std::ofstream(path) << ZigzagPlt(n);
        return path.string();
    }
    Run Plot(const std::string& flow, const std::string& drawing, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"--flow", flow, "--set", "showBlock=0", "--device", plotter->device};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(drawing);
        return VellumPlot(args);
    }

    std::unique_ptr<VirtualPlotter> plotter;
};

// The job's stream for one whole drawing, computed in this process.
std::string DeviceStream(const std::string& path)
{
    vellum::NoProgress progress;
    PlotterSettings settings;
    settings.showBlock = false;
    FakeSerialPlotter memory;
    const auto load = [](const std::string& p, CPolylineArray& d) { return vellum::ReadDrawing(p, ReadContext{}, d); };
    vellum::PlotToDevice(settings, {PlotItem{path, 0, 0}}, memory.plotter, progress, load, nullptr);
    return memory.line->written;
}

struct FaultCase {
    const char* name;
    std::vector<std::string> plotterOptions; // besides the line rate
};

class PlotHandshakeModes : public PlotHandshake, public testing::WithParamInterface<const char*> {};

// A plotter with a 256-byte buffer that plots far slower than the line: without a handshake it
// loses most of the plot; with either one it gets the classic stream between the questions.
TEST_P(PlotHandshakeModes, SmallBufferWithoutXonXoffIsNeverOverrun)
{
    const std::string flow = GetParam();
    const std::string drawing = WriteZigzag(400);
    const std::string expected = DeviceStream(drawing);
    ASSERT_GT(expected.size(), 4000u);
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--plot-rate", "5000"}));
    const Run run = Plot(flow, drawing);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string received = StopPlotter();
    if (flow == "none") {
        EXPECT_GT(plotter->Figure("overrun"), 1000);
        return;
    }
    EXPECT_EQ(plotter->Figure("overrun"), 0);
    EXPECT_GT(plotter->Figure("asked"), 10);
    EXPECT_EQ(WithoutHandshakes(received), expected);
    EXPECT_EQ(received.substr(0, 3), flow == "enq-ack" ? "\x1b.H" : "\x1b.B");
}

INSTANTIATE_TEST_SUITE_P(Flows, PlotHandshakeModes, testing::Values("none", "buffer-query", "enq-ack"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Answers that come late (past the sender's time limit), answers that are noise, and a plotter
// that stops reading for a while: each is asked again and the plot arrives whole, never overrun.
TEST_F(PlotHandshake, LateGarbledAndHeldAnswersAreAskedAgainAndThePlotArrivesWhole)
{
    const std::string drawing = WriteZigzag(200);
    const std::string expected = DeviceStream(drawing);
    const FaultCase cases[] = {
        {"late", {"--answer-late", "700,6"}},
        {"garbled", {"--answer-garbled", "3"}},
        {"held", {"--hold-at", "600", "--hold-for", "3"}},
    };
    for (const FaultCase& c : cases) {
        for (const char* flow : {"buffer-query", "enq-ack"}) {
            SCOPED_TRACE(std::string(c.name) + " " + flow);
            std::vector<std::string> options = {"--baud", "115200", "--plot-rate", "20000"};
            options.insert(options.end(), c.plotterOptions.begin(), c.plotterOptions.end());
            ASSERT_TRUE(StartPlotter(options));
            const Run run = Plot(flow, drawing);
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string received = StopPlotter();
            EXPECT_EQ(plotter->Figure("overrun"), 0);
            EXPECT_EQ(WithoutHandshakes(received), expected);
            if (std::string(c.name) == "held") {
                EXPECT_NE(run.err.find("waiting for the plotter (2 s)"), std::string::npos) << run.err;
            }
        }
    }
}

// What the desktop program stores for the user goes with a plot that names neither: the handshake,
// and the port of the settings mapped to the plotter's line.
TEST_F(PlotHandshake, StoredHandshakeAndPortMappingGoWithAPlotWithoutOptions)
{
    const std::string drawing = WriteZigzag(200);
    ASSERT_TRUE(StartPlotter({"--baud", "9600", "--plot-rate", "20000"}));
    std::ofstream(dir / ".Vellum") << "Handshake=enq-ack\n[SerialPorts]\n3=" << plotter->device << "\n";
    const Run run = VellumPlot({"--set", "portNumber=3", "--set", "showBlock=0", drawing});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("plotting to " + plotter->device), std::string::npos) << run.err;
    const std::string received = StopPlotter();
    EXPECT_NE(received.find('\x05'), std::string::npos); // ENQ: the plotter was asked for room
    EXPECT_EQ(WithoutHandshakes(received), DeviceStream(drawing));
    EXPECT_EQ(plotter->Figure("overrun"), 0);
}

TEST_F(PlotHandshake, PlotterThatStopsAnsweringIsAHoldTheWaitLimitEnds)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--hold-at", "300", "--hold-for", "forever"}));
    const Run run = Plot("buffer-query", WriteZigzag(2000), {"--wait-limit", "1"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("gave up"), std::string::npos) << run.err;
    StopPlotter();
    EXPECT_EQ(plotter->Figure("overrun"), 0);
}

TEST_F(PlotHandshake, PlotterThatNeverAnswersTakesNoCommandsAndIsNamed)
{
    ASSERT_TRUE(StartPlotter({"--baud", "115200", "--answer-never"}));
    const Run run = Plot("buffer-query", WriteZigzag(50), {"--wait-limit", "1"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("does not take commands"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(plotter->device), std::string::npos) << run.err;
    EXPECT_EQ(WithoutHandshakes(StopPlotter()), "");
}

TEST_F(PlotHandshake, UnknownFlowIsAUsageErrorNamingTheChoices)
{
    const Run run = VellumPlot({"--flow", "rts-cts", "--device", "/dev/null", WriteZigzag(10)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--flow is none, cts-rts, cts-dtr, dsr-rts, dsr-dtr, xon-xoff, buffer-query or enq-ack"),
              std::string::npos)
        << run.err;
}

TEST_F(PlotHandshake, CtrlCDropsThePlottersBufferThenEndsThePlot)
{
    // About a minute of plotting at this plot rate.
    ASSERT_TRUE(StartPlotter({"--baud", "9600", "--plot-rate", "200"}));
    std::vector<std::string> args = {ProgramBeside("vellum-plot"),
                                     "plot",
                                     "--flow",
                                     "buffer-query",
                                     "--set",
                                     "showBlock=0",
                                     "--device",
                                     plotter->device,
                                     WriteZigzag(1000)};
    ChildProcess sender(args, dir / "plot.err", false);
    ASSERT_EQ(plotter->NextEvent(20000), "receiving");
    ASSERT_TRUE(plotter->WaitForFigure("received", 600, 30000));
    sender.Signal(SIGINT);
    EXPECT_EQ(sender.Wait(), 4) << ReadAll(dir / "plot.err");
    const std::string received = StopPlotter();
    const size_t abort = received.find("\x1b.K");
    ASSERT_NE(abort, std::string::npos);
    // After the drop only the pen lifted at the largest x sent and the end command.
    const std::string after = WithoutHandshakes(received.substr(abort));
    EXPECT_TRUE(std::regex_match(after, std::regex("PU[0-9]+,0;PU;PG;"))) << after;
    EXPECT_EQ(plotter->Figure("overrun"), 0);
}

} // namespace
