// The plot job: the file form of the 100 MB HP-GL/2 marker with every block, against reading the
// same file in the same run; and the device form into the virtual plotter at 9600 and 115200 baud,
// where the line should stay busy while the job runs.
#include "gen/kept_markers.h"
#include "gen/marker_files.h"
#include "gen/marker_gen.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "readers/drawing_loader.h"
#include "support/virtual_plotter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using vellum::BlockLengthUnits;
using vellum::BlockWidthUnits;
using vellum::ReadDrawing;

namespace {

namespace fs = std::filesystem;
using benchgen::BenchFolder;

// The 100 MB marker the reader benchmarks use, written on first use.
std::string Marker100()
{
    const fs::path path = BenchFolder() / "marker-100mb.plt";
    if (!fs::exists(path) || fs::file_size(path) == 0)
        if (benchgen::WriteHpglMarker(path.string(), 100 * 1000 * 1000) == 0) fs::remove(path);
    return path.string();
}

double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void BM_FileFormAgainstReading(benchmark::State& state)
{
    const std::string marker = Marker100();
    const ReadContext context{nullptr, 1000};
    PlotterSettings settings;
    const fs::path out = BenchFolder() / "plot-out.plt";
    double readSeconds = 0, jobSeconds = 0;
    int blocks = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        CPolylineArray drawing;
        if (!ReadDrawing(marker, context, drawing)) {
            state.SkipWithError("cannot read the marker");
            return;
        }
        readSeconds += Seconds() - t0;
        blocks = vellum::LayOutBlocks(drawing, BlockLengthUnits(settings), BlockWidthUnits(settings)).blocks;
        drawing.Clear();

        t0 = Seconds();
        CPlotter plotter;
        const auto load = [&context](const std::string& path, CPolylineArray& d) {
            return ReadDrawing(path, context, d);
        };
        const auto result =
            vellum::PlotToFile(settings, out.string(), {PlotItem{marker, 0, blocks - 1}}, plotter, load, nullptr);
        jobSeconds += Seconds() - t0;
        if (result.outcome != vellum::PlotOutcome::kDone || result.finished != 1) {
            state.SkipWithError("the file form failed");
            return;
        }
        state.SetIterationTime(Seconds() - t0);
    }
    const double n = double(state.iterations());
    state.counters["blocks"] = blocks;
    state.counters["read_s"] = readSeconds / n;
    state.counters["job_s"] = jobSeconds / n;
    state.counters["job_over_read"] = jobSeconds / readSeconds;
    state.counters["out_MB"] = double(fs::file_size(out)) / 1e6;
    fs::remove(out);
}
BENCHMARK(BM_FileFormAgainstReading)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// A folder of its own for the virtual plotter's record and figures.
fs::path PlotterFolder(const char* name)
{
    const fs::path folder = BenchFolder() / name;
    fs::create_directories(folder);
    return folder;
}

struct TimedPlot {
    vellum::PlotJobResult result;
    double seconds = 0;
};

// One device plot of the whole marker into the virtual plotter, timed from the job's start to its end.
TimedPlot PlotMarkerInto(VirtualPlotter& plotter, const PlotterSettings& settings, const CPolylineArray& marker,
                         int blocks, vellum::EncodingChoice encoding = {})
{
    vellum::PlotterChannels channels;
    channels.deviceForPort = [&plotter](int) { return plotter.device; };
    CPlotter device(channels);
    device.SetEncoding(encoding);
    vellum::NoProgress progress;
    const auto load = [&marker](const std::string&, CPolylineArray& d) {
        d = marker;
        return true;
    };
    TimedPlot plot;
    const double t0 = Seconds();
    plot.result = vellum::PlotToDevice(settings, {PlotItem{"marker", 0, blocks - 1}}, device, progress, load, nullptr);
    plot.seconds = Seconds() - t0;
    return plot;
}

void BM_DeviceFormIntoVirtualPlotter(benchmark::State& state)
{
    const long baud = state.range(0);
    // About ten seconds of line time beyond what the pseudo-terminal itself holds (about 20 KB).
    const double byteRate = double(baud) / 10.0;
    benchgen::MarkerShape shape;
    shape.targetPoints = static_cast<int64_t>((byteRate * 10 + 20000) / 13);
    const CPolylineArray marker = benchgen::MakeMarker(shape);
    PlotterSettings settings;
    settings.flowControl = 5;
    settings.baudRate = static_cast<int>(baud);
    const int blocks = vellum::LayOutBlocks(marker, BlockLengthUnits(settings), BlockWidthUnits(settings)).blocks;
    const fs::path folder = PlotterFolder("virtualplotter");
    double busy = 0, jobSeconds = 0, holds = 0;
    for (auto _ : state) {
        {
            // A 512-byte plotter that draws a little slower than the line brings data, so it holds
            // the sender with XOFF again and again; the line counts as busy only while it may carry.
            VirtualPlotter plotter(folder, {"--baud", std::to_string(baud), "--buffer", "512", "--plot-rate",
                                            std::to_string(baud * 9 / 100)});
            const TimedPlot plot = PlotMarkerInto(plotter, settings, marker, blocks);
            jobSeconds += plot.seconds;
            state.SetIterationTime(plot.seconds);
            if (plot.result.outcome != vellum::PlotOutcome::kDone) {
                state.SkipWithError("the device form failed");
                return;
            }
            plotter.Stop(); // its figures are whole once it has stopped
            busy += plotter.Figure("line_busy");
            holds += plotter.Figure("xoff");
        }
    }
    const double n = double(state.iterations());
    state.counters["line_busy_pct"] = busy / n;
    state.counters["xoff_holds"] = holds / n;
    state.counters["job_s"] = jobSeconds / n;
    state.counters["points"] = double(benchgen::CountPoints(marker));
}
BENCHMARK(BM_DeviceFormIntoVirtualPlotter)
    ->Arg(9600)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

// A network plotter on loopback that takes 1 MB a second: the share of the job's time in which
// the connection carried data at that rate.
void BM_DeviceFormIntoNetworkPlotter(benchmark::State& state)
{
    const long baud = 10 * 1000 * 1000; // ten bits a byte: 1 MB/s
    benchgen::MarkerShape shape;
    shape.targetPoints = 3 * 1000 * 1000 / 13; // about 3 s of the plotter's rate
    const CPolylineArray marker = benchgen::MakeMarker(shape);
    PlotterSettings settings;
    const int blocks = vellum::LayOutBlocks(marker, BlockLengthUnits(settings), BlockWidthUnits(settings)).blocks;
    const fs::path folder = PlotterFolder("virtualplotter-tcp");
    double busy = 0, jobSeconds = 0, bytes = 0;
    for (auto _ : state) {
        {
            VirtualPlotter plotter(folder, {"--baud", std::to_string(baud), "--tcp", "0", "--buffer", "65536"});
            const TimedPlot plot = PlotMarkerInto(plotter, settings, marker, blocks);
            jobSeconds += plot.seconds;
            state.SetIterationTime(plot.seconds);
            if (plot.result.outcome != vellum::PlotOutcome::kDone ||
                plot.result.end != vellum::EndOutcome::kDelivered) {
                state.SkipWithError("the network plot failed");
                return;
            }
            plotter.Stop();
            bytes += plotter.Figure("received");
        }
    }
    const double n = double(state.iterations());
    // Busy over the whole job: the bytes the plotter took against what 1 MB/s carries meanwhile.
    busy = 100.0 * (bytes / n) / (1e6 * (jobSeconds / n));
    state.counters["line_busy_of_job_pct"] = busy;
    state.counters["job_s"] = jobSeconds / n;
    state.counters["MB"] = bytes / n / 1e6;
}
BENCHMARK(BM_DeviceFormIntoNetworkPlotter)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// Bytes a point costs on the line in each output encoding, on the 100 MB marker written as a
// plot file (the same commands the line would carry).
void BM_EncodingBytesPerPoint(benchmark::State& state)
{
    const vellum::EncodingChoice choice{static_cast<vellum::OutputEncoding>(state.range(0)), int(state.range(1))};
    const std::string marker = Marker100();
    const ReadContext context{nullptr, 1000};
    PlotterSettings settings;
    settings.showBlock = false;
    CPolylineArray drawing;
    if (!ReadDrawing(marker, context, drawing)) {
        state.SkipWithError("cannot read the marker");
        return;
    }
    const double points = double(benchgen::CountPoints(drawing));
    const int blocks = vellum::LayOutBlocks(drawing, BlockLengthUnits(settings), BlockWidthUnits(settings)).blocks;
    drawing.Clear();
    const fs::path out = BenchFolder() / "encoded.plt";
    for (auto _ : state) {
        CPlotter plotter;
        plotter.SetEncoding(choice);
        const auto load = [&context](const std::string& path, CPolylineArray& d) {
            return ReadDrawing(path, context, d);
        };
        const auto result =
            vellum::PlotToFile(settings, out.string(), {PlotItem{marker, 0, blocks - 1}}, plotter, load, nullptr);
        if (result.outcome != vellum::PlotOutcome::kDone) {
            state.SkipWithError("the file form failed");
            return;
        }
    }
    const double bytes = double(fs::file_size(out));
    state.counters["bytes_per_point"] = bytes / points;
    state.counters["MB"] = bytes / 1e6;
    // What the line needs for it, ten bits a byte.
    state.counters["hours_at_9600"] = bytes * 10 / 9600 / 3600;
    state.counters["minutes_at_115200"] = bytes * 10 / 115200 / 60;
    fs::remove(out);
}
BENCHMARK(BM_EncodingBytesPerPoint)
    ->Args({0, 64})
    ->Args({1, 64})
    ->Args({2, 64})
    ->Args({2, 32})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The same marker in each encoding through the virtual plotter at a line rate: the job's time,
// and how busy the line stayed.
void BM_EncodingIntoVirtualPlotter(benchmark::State& state)
{
    const vellum::EncodingChoice choice{static_cast<vellum::OutputEncoding>(state.range(0)), 64};
    const long baud = state.range(1);
    benchgen::MarkerShape shape;
    shape.targetPoints = static_cast<int64_t>(double(baud) / 10.0 * 20 / 13); // twenty s of classic line time
    const CPolylineArray marker = benchgen::MakeMarker(shape);
    PlotterSettings settings;
    settings.flowControl = 5;
    settings.baudRate = static_cast<int>(baud);
    const int blocks = vellum::LayOutBlocks(marker, BlockLengthUnits(settings), BlockWidthUnits(settings)).blocks;
    const fs::path folder = PlotterFolder("virtualplotter-encoding");
    double busy = 0, jobSeconds = 0, bytes = 0;
    for (auto _ : state) {
        {
            VirtualPlotter plotter(folder, {"--baud", std::to_string(baud), "--buffer", "4096"});
            const TimedPlot plot = PlotMarkerInto(plotter, settings, marker, blocks, choice);
            jobSeconds += plot.seconds;
            state.SetIterationTime(plot.seconds);
            if (plot.result.outcome != vellum::PlotOutcome::kDone) {
                state.SkipWithError("the device form failed");
                return;
            }
            plotter.Stop();
            busy += plotter.Figure("line_busy");
            bytes += plotter.Figure("received");
        }
    }
    const double n = double(state.iterations());
    state.counters["line_busy_pct"] = busy / n;
    state.counters["job_s"] = jobSeconds / n;
    state.counters["bytes"] = bytes / n;
    state.counters["line_s"] = bytes / n * 10 / double(baud);
}
BENCHMARK(BM_EncodingIntoVirtualPlotter)
    ->Args({0, 115200})
    ->Args({1, 115200})
    ->Args({2, 115200})
    ->Args({0, 9600})
    ->Args({1, 9600})
    ->Args({2, 9600})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
