// The extended reading against the classic one on the same marker, in the same run: the loads
// alternate so that both meet the same cache and machine state. The ratio is what the extended
// reading costs over the classic one; on the 100 MB HP-GL marker it is to stay within 1.5.
#include "gen/kept_markers.h"
#include "model/polyline.h"
#include "readers/drawing_loader.h"

#include <benchmark/benchmark.h>

#include <chrono>

using vellum::ReadDrawing;
using vellum::Reading;

namespace {

double LoadSeconds(const std::string& path, const ReadContext& context, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    CPolylineArray drawing;
    ok = ReadDrawing(path, context, drawing) && ok;
    benchmark::DoNotOptimize(drawing.GetCount());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtendedAgainstClassic(benchmark::State& state, const char* kind)
{
    const std::string path = benchgen::KeptMarker(kind, static_cast<int>(state.range(0)));
    ReadContext classic = benchgen::BenchReadContext();
    classic.reading = Reading::Classic;
    ReadContext extended = classic;
    extended.reading = Reading::Extended;
    double classicTotal = 0.0, extendedTotal = 0.0;
    for (auto _ : state) {
        bool ok = true;
        const double c = LoadSeconds(path, classic, ok);
        const double e = LoadSeconds(path, extended, ok);
        if (!ok) {
            state.SkipWithError("cannot read the marker");
            break;
        }
        classicTotal += c;
        extendedTotal += e;
        state.SetIterationTime(e);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && classicTotal > 0.0) {
        state.counters["classic_ms"] = classicTotal * 1e3 / n;
        state.counters["extended_ms"] = extendedTotal * 1e3 / n;
        state.counters["ratio"] = extendedTotal / classicTotal;
    }
}

BENCHMARK_CAPTURE(BM_ExtendedAgainstClassic, plt, "plt")
    ->Arg(100)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ExtendedAgainstClassic, dxf, "dxf")
    ->Arg(20)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
