// Counting and cutting the print blocks of a 10 m marker of about a million points.
#include "gen/marker_gen.h"
#include "model/block_cutter.h"
#include "model/plotter_settings.h"

#include <benchmark/benchmark.h>

namespace {

const CPolylineArray& Marker()
{
    static const CPolylineArray marker = [] {
        CPolylineArray m = benchgen::MakeMarker(benchgen::MarkerShape{});
        m.MoveToOrigin();
        return m;
    }();
    return marker;
}

void BM_CountBlocks(benchmark::State& state)
{
    const PlotterSettings settings;
    const CPolylineArray& marker = Marker();
    for (auto _ : state) {
        int strips = 0, perStrip = 0;
        benchmark::DoNotOptimize(marker.CountBlocks(BlockWidthUnits(settings), BlockLengthUnits(settings),
                                                    &strips, &perStrip, nullptr, nullptr));
    }
    state.counters["points"] = static_cast<double>(benchgen::CountPoints(marker));
    state.SetItemsProcessed(state.iterations() * benchgen::CountPoints(marker));
}
BENCHMARK(BM_CountBlocks)->Unit(benchmark::kMillisecond);

void BM_ExtractEveryBlock(benchmark::State& state)
{
    const PlotterSettings settings;
    const int32_t lengthUnits = BlockLengthUnits(settings);
    const int32_t widthUnits = BlockWidthUnits(settings);
    const CPolylineArray& marker = Marker();
    int strips = 0, perStrip = 0;
    const int total = marker.CountBlocks(widthUnits, lengthUnits, &strips, &perStrip, nullptr, nullptr);
    int64_t cutPoints = 0;
    for (auto _ : state) {
        CPolylineArray block;
        cutPoints = 0;
        for (int k = 0; k < total; ++k) {
            marker.ExtractBlock(k, block, lengthUnits, widthUnits, perStrip);
            cutPoints += benchgen::CountPoints(block);
        }
        benchmark::DoNotOptimize(cutPoints);
    }
    state.counters["blocks"] = total;
    state.counters["cut_points"] = static_cast<double>(cutPoints);
    state.SetItemsProcessed(state.iterations() * benchgen::CountPoints(marker) * total);
}
BENCHMARK(BM_ExtractEveryBlock)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

void BM_BlockCutterEveryBlock(benchmark::State& state)
{
    const PlotterSettings settings;
    const int32_t lengthUnits = BlockLengthUnits(settings);
    const int32_t widthUnits = BlockWidthUnits(settings);
    const CPolylineArray& marker = Marker();
    int strips = 0, perStrip = 0;
    const int total = marker.CountBlocks(widthUnits, lengthUnits, &strips, &perStrip, nullptr, nullptr);
    for (auto _ : state) {
        const BlockCutter cutter(marker, lengthUnits, widthUnits, perStrip);
        CPolylineArray block;
        int64_t cutPoints = 0;
        for (int k = 0; k < total; ++k) {
            cutter.ExtractBlock(k, block);
            cutPoints += benchgen::CountPoints(block);
        }
        benchmark::DoNotOptimize(cutPoints);
    }
    state.counters["blocks"] = total;
}
BENCHMARK(BM_BlockCutterEveryBlock)->Unit(benchmark::kMillisecond);

} // namespace
