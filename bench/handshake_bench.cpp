// The buffer-query handshake over a serial line: how busy the line stays while the sender asks a
// 1 KB plotter without XON/XOFF for room before every write.
#include "gen/kept_markers.h"
#include "gen/marker_gen.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "support/virtual_plotter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

fs::path HandshakeFolder()
{
    const fs::path folder = benchgen::BenchFolder() / "virtualplotter-handshake";
    fs::create_directories(folder);
    return folder;
}

// Arguments: the line rate, and the plotter's plot rate in percent of the line's byte rate (0:
// it plots as fast as bytes come, so only the handshake keeps the line from being full).
void BM_BufferQueryIntoVirtualPlotter(benchmark::State& state)
{
    const long baud = state.range(0);
    const long plotPercent = state.range(1);
    const double byteRate = double(baud) / 10.0;
    benchgen::MarkerShape shape;
    // Ten to fifteen seconds of line time, far more than the pseudo-terminal holds.
    shape.targetPoints = static_cast<int64_t>(byteRate * 4 / 13);
    const CPolylineArray marker = benchgen::MakeMarker(shape);
    PlotterSettings settings;
    settings.baudRate = static_cast<int>(baud);
    const int blocks =
        vellum::LayOutBlocks(marker, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings)).blocks;
    double busy = 0, questionShare = 0, jobSeconds = 0, overruns = 0, questions = 0, bytes = 0;
    for (auto _ : state) {
        VirtualPlotter plotter(HandshakeFolder(),
                               {"--baud", std::to_string(baud), "--buffer", "1024", "--no-xon", "--plot-rate",
                                std::to_string(static_cast<long>(byteRate * double(plotPercent) / 100.0))});
        vellum::PlotterChannels channels;
        channels.deviceForPort = [&plotter](int) { return plotter.device; };
        CPlotter device(channels);
        device.SetHandshake(vellum::BufferHandshake::kBufferQuery);
        vellum::NoProgress progress;
        const auto load = [&marker](const std::string&, CPolylineArray& d) {
            d = marker;
            return true;
        };
        const double t0 = Seconds();
        const vellum::PlotJobResult result =
            vellum::PlotToDevice(settings, {PlotItem{"marker", 0, blocks - 1}}, device, progress, load, nullptr);
        const double seconds = Seconds() - t0;
        state.SetIterationTime(seconds);
        jobSeconds += seconds;
        if (result.outcome != vellum::PlotOutcome::kDone || result.end != vellum::EndOutcome::kDelivered) {
            state.SkipWithError("the buffer-query plot failed");
            return;
        }
        plotter.Stop();
        busy += plotter.Figure("line_busy");
        const double received = plotter.Figure("received");
        const double asked = plotter.Figure("asked");
        // The share of the line's bytes that were questions (three bytes each).
        questionShare += 100.0 * 3 * asked / received;
        overruns += plotter.Figure("overrun");
        questions += asked;
        bytes += received;
    }
    const double n = double(state.iterations());
    state.counters["line_busy_pct"] = busy / n;
    state.counters["question_bytes_pct"] = questionShare / n;
    state.counters["bytes"] = bytes / n;
    state.counters["overruns"] = overruns / n;
    state.counters["questions"] = questions / n;
    state.counters["job_s"] = jobSeconds / n;
}
BENCHMARK(BM_BufferQueryIntoVirtualPlotter)
    ->Args({9600, 0})
    ->Args({115200, 0})
    ->Args({9600, 120})
    ->Args({115200, 120})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
