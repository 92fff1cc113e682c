// vellum-plot plot to a serial device: the virtual plotter on a pseudo-terminal stands in for
// the plotter and holds the line with XON/XOFF.
#include "core/output/output_fakes.h"
#include "model/read_context.h"
#include "output/plot_job.h"
#include "plot_support.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace plottest;

namespace {

class PlotToDeviceCommand : public PlotTest {
protected:
    // Starts the virtual plotter with its line options; false when it gives no device.
    bool StartPlotter(const std::vector<std::string>& lineOptions)
    {
        std::vector<std::string> args = {Program("virtualplotter"), "--record", (dir / "received").string(), "--stats",
                                         (dir / "stats").string()};
        args.insert(args.end(), lineOptions.begin(), lineOptions.end());
        plotter = std::make_unique<Child>(args, dir / "plotter.err", true);
        device = plotter->ReadLine(10000);
        return device.rfind("/dev/", 0) == 0;
    }
    // Stops it and returns everything it received.
    std::string StopPlotter()
    {
        plotter->Signal(SIGTERM);
        EXPECT_EQ(plotter->Wait(), 0);
        return ReadAll(dir / "received");
    }
    long HoldsSent() const
    {
        const std::string stats = ReadAll(dir / "stats");
        const size_t at = stats.find("xoff=");
        return at == std::string::npos ? -1 : std::atol(stats.c_str() + at + 5);
    }

    // A single block of one zigzag polyline of n points, as an HP-GL file.
    std::string WriteZigzag(int n)
    {
        std::string text = "IN;PU0,0;PD";
        for (int i = 1; i < n; ++i) {
            text += std::to_string(i * 3) + "," + std::to_string((i % 2) * 1000 + (i * 7) % 300);
            text += i + 1 < n ? "," : ";PU;";
        }
        const fs::path path = dir / "zigzag.plt";
        std::ofstream(path) << text;
        return path.string();
    }

    std::unique_ptr<Child> plotter;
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
    const auto load = [](const std::string& p, CPolylineArray& d) { return d.Load(p, ReadContext{}); };
    vellum::PlotToDevice(settings, {PlotItem{path, 0, 0}}, memory.plotter, progress, load, nullptr);
    return memory.line->written;
}

const char* const kWorkedDeviceStream =
    "IN;PU0,0;"
    "PU0,0;PD15749,0;PU15749,1000;PD0,1000;PD0,0;PU0,0;PD0,1000;PU0,0;PD15749,0;PD15749,1000;PD0,1000;"
    "PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;"
    "PU20000,0;PU;PG;";

} // namespace

TEST_F(PlotToDeviceCommand, WorkedExampleThroughASlowPlotterArrivesExactly)
{
    const fs::path png = dir / "plot.png";
    ASSERT_TRUE(StartPlotter({"--baud", "4800", "--buffer", "32", "--plot-rate", "300", "--png", png.string()}));
    const Run run = VellumPlot({"--set", "flowControl=5", "--set", "showBlock=1", "--device", device,
                                Fixture("example.plt")});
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
    std::vector<std::string> args = {Program("vellum-plot"), "plot", "--set", "flowControl=5", "--set",
                                     "showBlock=0", "--device", device, drawing};
    Child sender(args, dir / "plot.err", false);
    ASSERT_EQ(plotter->ReadLine(20000), "receiving");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sender.Signal(SIGINT);
    EXPECT_EQ(sender.Wait(), 4) << ReadAll(dir / "plot.err");
    const std::string received = StopPlotter();

    ExpectCancelledPlot(received, full);
}

TEST_F(PlotToDeviceCommand, DeviceThatCannotBeOpenedGivesStatusThree)
{
    const Run run = VellumPlot({"--device", (dir / "no-such-tty").string(), Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3);
}
