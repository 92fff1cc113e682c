// Counting and cutting the print blocks of a 10 m marker of about a million points.
#include "gen/marker_gen.h"
#include "model/block_cutter.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "support/plain_block_cut.h"

#include <benchmark/benchmark.h>

using vellum::BlockCutter;
using vellum::BlockLengthUnits;
using vellum::BlockWidthUnits;

namespace {

// The marker is generated on the first call and shared by the benchmarks here, so generating it
// falls in their setup, outside the timed loops. The reference stays valid until the program ends.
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
    for (auto _ : state)
        benchmark::DoNotOptimize(vellum::LayOutBlocks(marker, BlockLengthUnits(settings), BlockWidthUnits(settings)));
    state.counters["points"] = static_cast<double>(benchgen::CountPoints(marker));
    // Items are points, so the reported rate reads as points laid out per second.
    state.SetItemsProcessed(state.iterations() * benchgen::CountPoints(marker));
}
BENCHMARK(BM_CountBlocks)->Unit(benchmark::kMillisecond);

// The default block grid over the marker, and one pass cutting every block with cut(k, out).
struct EveryBlock {
    // Members initialise in declaration order and later ones read earlier ones: settings gives the
    // two unit sizes, these and marker give layout, and layout gives perStrip and total. Moving
    // one above its source would read an uninitialised value.
    const PlotterSettings settings;
    const int32_t lengthUnits = BlockLengthUnits(settings);
    const int32_t widthUnits = BlockWidthUnits(settings);
    const CPolylineArray& marker = Marker();
    const vellum::BlockLayout layout = vellum::LayOutBlocks(marker, lengthUnits, widthUnits);
    const int perStrip = layout.blocksPerStrip;
    const int total = layout.blocks;

    template <typename Cut>
    int64_t CutAll(Cut cut) const
    {
        // One array serves all the cuts and is not cleared between them, so cut must replace its
        // content; if it appended, points of earlier blocks would be counted again.
        CPolylineArray block;
        int64_t cutPoints = 0;
        for (int k = 0; k < total; ++k) {
            cut(k, block);
            cutPoints += benchgen::CountPoints(block);
        }
        return cutPoints;
    }
};

void BM_ExtractEveryBlock(benchmark::State& state)
{
    const EveryBlock grid;
    int64_t cutPoints = 0;
    for (auto _ : state) {
        cutPoints = grid.CutAll([&](int k, CPolylineArray& out) {
            PlainBlockCut(grid.marker, k, out, grid.lengthUnits, grid.widthUnits, grid.perStrip);
        });
        benchmark::DoNotOptimize(cutPoints);
    }
    state.counters["blocks"] = grid.total;
    state.counters["cut_points"] = static_cast<double>(cutPoints);
    // The plain cut is handed the whole marker for each block, so one pass counts as points times
    // blocks: 1,000,000 points in 20 blocks make 20 million items.
    state.SetItemsProcessed(state.iterations() * benchgen::CountPoints(grid.marker) * grid.total);
}
BENCHMARK(BM_ExtractEveryBlock)->Unit(benchmark::kMillisecond);

void BM_BlockCutterEveryBlock(benchmark::State& state)
{
    const EveryBlock grid;
    for (auto _ : state) {
        // The cutter is built inside the timed loop, so its construction is part of each measured
        // pass and is spread over all the blocks of that pass.
        const BlockCutter cutter(grid.marker, grid.lengthUnits, grid.widthUnits, grid.perStrip);
        benchmark::DoNotOptimize(grid.CutAll([&](int k, CPolylineArray& out) { cutter.ExtractBlock(k, out); }));
    }
    state.counters["blocks"] = grid.total;
}
BENCHMARK(BM_BlockCutterEveryBlock)->Unit(benchmark::kMillisecond);

} // namespace
