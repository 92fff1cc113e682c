#include "model/plot_size.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vellum {
namespace {

// A remainder of more than this many units along an axis opens one more block.
constexpr int64_t kBlockSlack = 10;

int64_t BlocksAlong(int64_t extent, int32_t blockUnits)
{
    int64_t count = extent / blockUnits;
    if (extent % blockUnits > kBlockSlack) ++count;
    return count;
}

// A length in units times a factor, of either sign, in double precision: exact enough to compare
// for the lengths that reach this (below 2^48).
double Compensated(int64_t units, float factor)
{
    return static_cast<double>(units) * std::fabs(static_cast<double>(factor));
}

} // namespace

DrawingSize MeasureDrawing(const CPolylineArray& drawing, int32_t blockWidthUnits, int32_t blockLengthUnits)
{
    DrawingSize size;
    const UnitRect bounds = drawing.Bounds();
    size.extentX = static_cast<int64_t>(bounds.maxX) - bounds.minX;
    size.extentY = static_cast<int64_t>(bounds.maxY) - bounds.minY;
    if (blockWidthUnits <= 0 || blockLengthUnits <= 0) return size;
    size.blocksPerStrip = BlocksAlong(size.extentX, blockLengthUnits);
    size.stripCount = BlocksAlong(size.extentY, blockWidthUnits);
    // Each count may come near 2^32, so the product may not fit.
    if (__builtin_mul_overflow(size.blocksPerStrip, size.stripCount, &size.blocks))
        size.blocks = std::numeric_limits<int64_t>::max();
    return size;
}

SizeRefusal CheckPlotSize(const DrawingSize& size, const PlotterSettings& settings)
{
    const int64_t extent = std::max(size.extentX, size.extentY);
    if (extent > kMaxPlotUnits) return {SizeRefusal::kExtent, extent, kMaxPlotUnits};
    if (size.blocks > kMaxPlotBlocks) return {SizeRefusal::kBlocks, size.blocks, kMaxPlotBlocks};
    // Past the block limit, the block count times a block length fits easily. The plot job lays every block along the paper one after the other, each strip as wide as a
    // block (and the one unit of the cut region's edge) or the drawing, whichever is less.
    const double length = Compensated(size.blocks * BlockLengthUnits(settings), settings.horzCompensation);
    if (length > static_cast<double>(kMaxPlotUnits))
        return {SizeRefusal::kPaperLength, static_cast<int64_t>(length), kMaxPlotUnits};
    const int64_t across = std::min<int64_t>(size.extentY, int64_t{BlockWidthUnits(settings)} + 1);
    const double width = Compensated(across, settings.vertCompensation);
    if (width > static_cast<double>(kMaxPlotUnits))
        return {SizeRefusal::kPaperWidth, static_cast<int64_t>(width), kMaxPlotUnits};
    return {};
}

SizeRefusal CheckPlotSize(const CPolylineArray& drawing, const PlotterSettings& settings)
{
    return CheckPlotSize(drawing, MeasureDrawing(drawing, BlockWidthUnits(settings), BlockLengthUnits(settings)),
                         settings);
}

SizeRefusal CheckPlotSize(const CPolylineArray& drawing, const DrawingSize& size, const PlotterSettings& settings)
{
    if (const SizeRefusal refusal = CheckPlotSize(size, settings)) return refusal;
    const int64_t pieces = CountPieces(drawing, BlockWidthUnits(settings), BlockLengthUnits(settings), kMaxPlotPieces);
    if (pieces > kMaxPlotPieces) return {SizeRefusal::kPieces, kMaxPlotPieces, kMaxPlotPieces};
    return {};
}

int64_t CountPieces(const CPolylineArray& drawing, int32_t blockWidthUnits, int32_t blockLengthUnits, int64_t stopAbove)
{
    if (blockWidthUnits <= 0 || blockLengthUnits <= 0) return 0;
    // Floor division, for drawings not at the origin.
    const auto blockOf = [](int32_t v, int32_t size) {
        return v >= 0 ? int64_t{v} / size : -((-int64_t{v} + size - 1) / size);
    };
    int64_t pieces = 0;
    for (const CPolyline& polyline : drawing.Polylines()) {
        const PointSpan points = polyline.Points();
        if (points.size() < 2) continue;
        int64_t column = blockOf(points[0].x, blockLengthUnits);
        int64_t row = blockOf(points[0].y, blockWidthUnits);
        for (size_t i = 1; i < points.size();) {
            // Most segments end in the block they start in, one piece each: the run of them is
            // counted without a division.
            const int64_t left = column * blockLengthUnits, bottom = row * blockWidthUnits;
            const size_t runStart = i;
            while (i < points.size() && static_cast<uint64_t>(points[i].x - left) < uint64_t(blockLengthUnits) &&
                   static_cast<uint64_t>(points[i].y - bottom) < uint64_t(blockWidthUnits))
                ++i;
            if (static_cast<int64_t>(i - runStart) > stopAbove - pieces) return stopAbove + 1;
            pieces += static_cast<int64_t>(i - runStart);
            if (i == points.size()) break;
            const int64_t nextColumn = blockOf(points[i].x, blockLengthUnits);
            const int64_t nextRow = blockOf(points[i].y, blockWidthUnits);
            // Each span is below 2^33: the product may not fit, the sum stops in time.
            int64_t spanned = 0;
            if (__builtin_mul_overflow(std::abs(nextColumn - column) + 1, std::abs(nextRow - row) + 1, &spanned) ||
                spanned > stopAbove - pieces)
                return stopAbove + 1;
            pieces += spanned;
            column = nextColumn;
            row = nextRow;
            ++i;
        }
    }
    return pieces;
}

SizeRefusal CheckPaperLeft(int64_t paperOffset, int64_t blocks, const PlotterSettings& settings)
{
    const double length =
        Compensated(paperOffset + std::max<int64_t>(blocks, 0) * BlockLengthUnits(settings), settings.horzCompensation);
    if (length > static_cast<double>(kMaxPlotUnits))
        return {SizeRefusal::kPaperAfterOthers, static_cast<int64_t>(length), kMaxPlotUnits};
    return {};
}

std::string RefusalText(const SizeRefusal& refusal)
{
    const std::string figure = std::to_string(refusal.figure);
    const std::string limit = std::to_string(refusal.limit);
    switch (refusal.why) {
    case SizeRefusal::kExtent:
        return "too large to plot: the drawing spans " + figure + " units, more than the " + limit + " a plotter takes";
    case SizeRefusal::kBlocks:
        return "too large to plot: " + figure + " print blocks, more than the " + limit + " a plot may have";
    case SizeRefusal::kPaperLength:
        return "too large to plot: its blocks laid end to end take " + figure + " units of paper, more than the " +
               limit + " a plotter takes";
    case SizeRefusal::kPaperWidth:
        return "too large to plot: its strips are " + figure + " units across, more than the " + limit +
               " a plotter takes";
    case SizeRefusal::kPieces:
        return "too large to plot: its blocks cut its lines into more than " + limit +
               " pieces, the most a plot may have";
    case SizeRefusal::kPaperAfterOthers:
        return "too large to plot after the entries before it: with theirs its blocks take " + figure +
               " units of paper, more than the " + limit + " a plotter takes";
    case SizeRefusal::kNone: break;
    }
    return std::string();
}

} // namespace vellum
