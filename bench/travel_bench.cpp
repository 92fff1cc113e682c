// The shortest-travel order against the order as drawn, paired in each run: the pen's travel and
// lifts on the bench markers, on a garment-style graded nest and on the shared generator's
// marker; the file-form job of the 100 MB marker in both orders against reading it and against
// `vellum-plot info`; and the plot time on the virtual plotter moving like a pen plotter at
// 9600 baud, classic as drawn against HP-GL/2 encoded in the shortest order.
#include "gen/kept_markers.h"
#include "gen/marker_files.h"
#include "gen/marker_gen.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "output/plot_estimate.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "readers/drawing_loader.h"
#include "readers/shx.h"
#include "support/child_process.h"
#include "support/graded_nest.h"
#include "support/virtual_plotter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using vellum::TravelOrder;

namespace {

namespace fs = std::filesystem;
using benchgen::BenchFolder;

double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string HpglMarker(int megabytes)
{
    const fs::path path = BenchFolder() / ("marker-" + std::to_string(megabytes) + "mb.plt");
    if (!fs::exists(path) || fs::file_size(path) == 0)
        if (benchgen::WriteHpglMarker(path.string(), int64_t(megabytes) * 1000 * 1000) == 0) fs::remove(path);
    return path.string();
}

// The shared generator's marker of that size (VELLUM_MARKER_GEN), empty without the generator.
std::string SharedMarker(int megabytes)
{
    const char* gen = std::getenv("VELLUM_MARKER_GEN");
    if (!gen || !*gen) return {};
    const fs::path path = BenchFolder() / ("shared-marker-" + std::to_string(megabytes) + "mb.plt");
    if (!fs::exists(path) && std::system(("python3 '" + std::string(gen) + "' hpgl " + std::to_string(megabytes) +
                                          " '" + path.string() + "' > /dev/null")
                                             .c_str()) != 0)
        return {};
    return path.string();
}

// The big font beside the benchmark, so the markers' labels are drawn as vellum-plot draws them.
const CSHX* Font()
{
    static CSHX font;
    static const bool loaded = font.Load(ProgramBeside("Hztxt.shx"));
    return loaded ? &font : nullptr;
}

ReadContext Context() { return ReadContext{Font(), 1000}; }

// The pen's travel in both orders for one drawing, as vellum-plot info works it out.
void ReportTravel(benchmark::State& state, const CPolylineArray& drawing)
{
    const PlotterSettings settings;
    const int blocks =
        vellum::LayOutBlocks(drawing, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings)).blocks;
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    vellum::PlotEstimate drawn, shortest;
    double drawnSeconds = 0, shortSeconds = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        drawn = vellum::EstimatePlot(settings, {PlotItem{"d", 0, blocks - 1}}, load, {}, TravelOrder::kAsDrawn);
        drawnSeconds += Seconds() - t0;
        t0 = Seconds();
        shortest = vellum::EstimatePlot(settings, {PlotItem{"d", 0, blocks - 1}}, load, {}, TravelOrder::kShortest);
        shortSeconds += Seconds() - t0;
        state.SetIterationTime(Seconds() - t0);
    }
    const auto metres = [&](double units) { return vellum::UnitsToMetres(units, settings.resolution); };
    state.counters["down_m"] = metres(drawn.penDownUnits);
    state.counters["down_short_m"] = metres(shortest.penDownUnits);
    state.counters["up_drawn_m"] = metres(drawn.penUpUnits);
    state.counters["up_short_m"] = metres(shortest.penUpUnits);
    state.counters["up_short_pct"] = 100 * shortest.penUpUnits / drawn.penUpUnits;
    state.counters["lifts_drawn"] = double(drawn.lifts);
    state.counters["lifts_short"] = double(shortest.lifts);
    state.counters["estimate_drawn_s"] = drawnSeconds / double(state.iterations());
    state.counters["estimate_short_s"] = shortSeconds / double(state.iterations());
}

void BM_TravelOnMarker(benchmark::State& state)
{
    CPolylineArray drawing;
    const std::string path = state.range(1) ? SharedMarker(int(state.range(0))) : HpglMarker(int(state.range(0)));
    if (path.empty() || !vellum::ReadDrawing(path, Context(), drawing)) {
        state.SkipWithError("no marker");
        return;
    }
    ReportTravel(state, drawing);
}
// Arguments: megabytes, and 1 for the shared generator's marker.
BENCHMARK(BM_TravelOnMarker)
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({5, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A graded nest of 160 pieces in 5 sizes on a 1.6 m wide marker.
void BM_TravelOnGradedNest(benchmark::State& state) { ReportTravel(state, MakeGradedNest(11, 160, 5, 1600)); }
BENCHMARK(BM_TravelOnGradedNest)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The file form of the 100 MB marker read and plotted as drawn and in the shortest order, taken
// in turn in each round, and vellum-plot info on it as a process of its own (when it is built).
void BM_FileFormInBothOrders(benchmark::State& state)
{
    const std::string marker = state.range(0) ? SharedMarker(100) : HpglMarker(100);
    const PlotterSettings settings;
    const fs::path out = BenchFolder() / "plot-orders.plt";
    const auto load = [](const std::string& path, CPolylineArray& d) {
        return vellum::ReadDrawing(path, Context(), d);
    };
    const std::string info = ProgramBeside("vellum-plot");
    const fs::path home = BenchFolder() / "home";
    fs::create_directories(home);
    double read = 0, drawn = 0, shortest = 0, infoSeconds = 0;
    int blocks = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        {
            CPolylineArray drawing;
            if (marker.empty() || !vellum::ReadDrawing(marker, Context(), drawing)) {
                state.SkipWithError("cannot read the marker");
                return;
            }
            read += Seconds() - t0;
            blocks =
                vellum::LayOutBlocks(drawing, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings))
                    .blocks;
        }
        for (TravelOrder order : {TravelOrder::kAsDrawn, TravelOrder::kShortest}) {
            t0 = Seconds();
            CPlotter plotter;
            plotter.SetOrder(order);
            const auto result =
                vellum::PlotToFile(settings, out.string(), {PlotItem{marker, 0, blocks - 1}}, plotter, load, nullptr);
            (order == TravelOrder::kAsDrawn ? drawn : shortest) += Seconds() - t0;
            if (result.outcome != vellum::PlotOutcome::kDone) {
                state.SkipWithError("the file form failed");
                return;
            }
        }
        if (fs::exists(info)) {
            t0 = Seconds();
            const std::string command = "HOME='" + home.string() + "' '" + info + "' info '" + marker + "' > /dev/null";
            if (std::system(command.c_str()) != 0) state.SkipWithError("vellum-plot info failed");
            infoSeconds += Seconds() - t0;
        }
        state.SetIterationTime(Seconds() - t0);
    }
    fs::remove(out);
    const double n = double(state.iterations());
    state.counters["read_s"] = read / n;
    state.counters["job_drawn_s"] = drawn / n;
    state.counters["job_short_s"] = shortest / n;
    state.counters["short_over_drawn"] = shortest / drawn;
    state.counters["drawn_over_read"] = drawn / read;
    if (infoSeconds > 0) {
        state.counters["info_process_s"] = infoSeconds / n;
        state.counters["drawn_over_info"] = drawn / infoSeconds;
    }
}
// 0: the bench's own 100 MB marker; 1: the shared generator's.
BENCHMARK(BM_FileFormInBothOrders)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// The plot time of a small graded nest on the virtual plotter with its default mechanics at
// 9600 baud, classic as drawn against HP-GL/2 encoded in the shortest order.
void BM_PlotTimeOnVirtualPlotter(benchmark::State& state)
{
    const CPolylineArray nest = MakeGradedNest(5, 2, 3);
    PlotterSettings settings;
    settings.flowControl = 5; // XON/XOFF
    settings.baudRate = 9600;
    const int blocks =
        vellum::LayOutBlocks(nest, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings)).blocks;
    const fs::path folder = BenchFolder() / "virtualplotter-mechanics";
    fs::create_directories(folder);
    const auto load = [&nest](const std::string&, CPolylineArray& d) {
        d = nest;
        return true;
    };
    struct Way {
        const char* name;
        vellum::OutputEncoding encoding;
        TravelOrder order;
    };
    for (auto _ : state) {
        for (const Way& way : {Way{"classic_drawn", vellum::OutputEncoding::kClassic, TravelOrder::kAsDrawn},
                               Way{"pe_short", vellum::OutputEncoding::kPolylineEncoded, TravelOrder::kShortest}}) {
            // A folder each, so no figures of the run before are read.
            const fs::path own = folder / way.name;
            fs::create_directories(own);
            fs::remove(own / "stats");
            VirtualPlotter plotter(own, {"--baud", "9600", "--mechanics"});
            vellum::PlotterChannels channels;
            channels.deviceForPort = [&plotter](int) { return plotter.device; };
            CPlotter device(channels);
            device.SetEncoding(vellum::EncodingChoice{way.encoding, 64});
            device.SetOrder(way.order);
            vellum::NoProgress progress;
            const std::vector<PlotItem> items = {PlotItem{"nest", 0, blocks - 1}};
            const double bytes =
                double(vellum::EstimatePlot(settings, items, load, vellum::EncodingChoice{way.encoding, 64}, way.order)
                           .streamBytes);
            const double t0 = Seconds();
            const auto result = vellum::PlotToDevice(settings, items, device, progress, load, nullptr);
            // The pseudo-terminal holds what the plotter has not read yet: the job on the line
            // ends once the plotter has read all of it.
            if (result.outcome != vellum::PlotOutcome::kDone || !plotter.WaitForFigure("received", bytes, 600000)) {
                state.SkipWithError("the device form failed");
                return;
            }
            const double job = Seconds() - t0;
            plotter.Stop();
            state.counters[std::string(way.name) + "_job_s"] = job;
            state.counters[std::string(way.name) + "_plot_s"] = plotter.Figure("plot_seconds");
            state.counters[std::string(way.name) + "_bytes"] = plotter.Figure("received");
            state.counters[std::string(way.name) + "_up_m"] = plotter.Figure("pen_up_m");
            state.counters[std::string(way.name) + "_lifts"] = plotter.Figure("lifts");
            state.SetIterationTime(job);
        }
    }
}
BENCHMARK(BM_PlotTimeOnVirtualPlotter)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
