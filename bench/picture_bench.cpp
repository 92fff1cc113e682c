// The plot preview's picture of the 20 MB HP-GL/2 marker at the detail a fitted view needs: the
// drawing thinned, cut into the default print blocks, laid along the paper and snapped.
#include "gen/kept_markers.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "preview/line_picture.h"
#include "preview/view_detail.h"
#include "readers/drawing_loader.h"

#include <benchmark/benchmark.h>

using vellum::BlockGrid;
using vellum::BlockLengthUnits;
using vellum::BlockWidthUnits;
using vellum::DetailLevel;
using vellum::DetailTolerance;
using vellum::LaidOutPicture;
using vellum::ReadDrawing;

namespace {

void BM_LaidOutPicture(benchmark::State& state)
{
    CPolylineArray drawing;
    if (!ReadDrawing(benchgen::KeptMarker("plt", 20), benchgen::BenchReadContext(), drawing)) {
        state.SkipWithError("cannot read the marker");
        return;
    }
    drawing.MoveToOrigin();
    const PlotterSettings settings;
    BlockGrid grid{BlockLengthUnits(settings), BlockWidthUnits(settings), 0, 0};
    const vellum::BlockLayout layout = vellum::LayOutBlocks(drawing, grid.blockLengthUnits, grid.blockWidthUnits);
    grid.stripCount = layout.strips;
    grid.blocksPerStrip = layout.blocksPerStrip;
    // Fitted into a view 1000 pixels wide, the laid-out blocks take this many units a pixel.
    const double unitsPerPixel = double(grid.stripCount) * grid.blocksPerStrip * grid.blockLengthUnits / 1000;
    const int32_t tolerance = DetailTolerance(DetailLevel(unitsPerPixel));
    size_t segments = 0;
    for (auto _ : state) segments = LaidOutPicture(drawing, grid, tolerance).SegmentCount();
    int64_t points = 0;
    for (const CPolyline& polyline : drawing.Polylines()) points += polyline.GetCount();
    state.counters["points"] = static_cast<double>(points);
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["tolerance"] = tolerance;
}
BENCHMARK(BM_LaidOutPicture)->Unit(benchmark::kMillisecond);

} // namespace
