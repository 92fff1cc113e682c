#pragma once
// Whether a drawing can be plotted at all. Every plotter command carries 32-bit coordinates, and a
// drawing cut into more print blocks than any marker has comes from a broken file, not from a
// pattern room: sent anyway, its points would pile up at the largest coordinate and the plotter
// would hammer its pen there for hours. Such a drawing is refused, with the figure that passes the
// limit, before anything of it is sent.
//
//   extent         the drawing's width or height      at most 2147483647 units
//   blocks         strips x blocks per strip          at most 100000 (a 39 m marker has about 200)
//   paper length   the blocks laid end to end, times the horizontal factor   at most 2147483647 units
//   paper width    a strip across, times the vertical factor                 at most 2147483647 units
//   pieces         what its lines are cut into by the blocks (at most 100000000: a 100 MB
//                  marker has about 8 million); past that the plot and the preview grow without
//                  a bound the file's size would set
//   and, in a plot of several entries, the paper of those before it and its own, times the
//   horizontal factor, at most 2147483647 units
#include "model/plotter_settings.h"
#include "model/polyline.h"

#include <cstdint>
#include <string>

namespace vellum {

constexpr int64_t kMaxPlotBlocks = 100000;
constexpr int64_t kMaxPlotUnits = 2147483647;
constexpr int64_t kMaxPlotPieces = 100000000;

// A drawing's extents and print blocks in wide integers, so that nothing overflows however far
// apart its points lie. Blocks are counted as LayOutBlocks counts them (none for block sizes of
// zero or less); blocks is strips x blocks per strip, saturated.
struct DrawingSize {
    int64_t extentX = 0;
    int64_t extentY = 0;
    int64_t blocksPerStrip = 0;
    int64_t stripCount = 0;
    int64_t blocks = 0;
};

DrawingSize MeasureDrawing(const CPolylineArray& drawing, int32_t blockWidthUnits, int32_t blockLengthUnits);

// Why a drawing cannot be plotted: the first limit it passes, and the figure that passes it.
struct SizeRefusal {
    enum Why {
        kNone,
        kExtent,
        kBlocks,
        kPaperLength,
        kPaperWidth,
        kPieces,
        kPaperAfterOthers, // the paper of the entries plotted before it and its own
    };
    Why why = kNone;
    int64_t figure = 0; // units, or blocks; for the pieces, the limit passed
    int64_t limit = 0;

    explicit operator bool() const { return why != kNone; }
};

// The drawing's size at the settings' block size, resolution and factors: all limits but the
// pieces from its measure, all of them from the drawing itself (and its measure at the
// settings' block sizes, where the caller has it already).
SizeRefusal CheckPlotSize(const DrawingSize& size, const PlotterSettings& settings);
SizeRefusal CheckPlotSize(const CPolylineArray& drawing, const PlotterSettings& settings);
SizeRefusal CheckPlotSize(const CPolylineArray& drawing, const DrawingSize& size, const PlotterSettings& settings);

// At most how many pieces the blocks cut the drawing's lines into: for each segment, the blocks
// along times the strips across that it spans; stopAbove + 1 once the count passes stopAbove.
int64_t CountPieces(const CPolylineArray& drawing, int32_t blockWidthUnits, int32_t blockLengthUnits,
                    int64_t stopAbove);

// An entry of blocks blocks laid after paperOffset units of the entries before it, at the
// settings' block length and horizontal factor: a list of large drawings may together pass what a
// plotter's coordinates reach, where each alone would not.
SizeRefusal CheckPaperLeft(int64_t paperOffset, int64_t blocks, const PlotterSettings& settings);

// "too large to plot: ...", for vellum-plot.
std::string RefusalText(const SizeRefusal& refusal);

} // namespace vellum
