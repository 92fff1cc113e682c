#include "model/block_cutter.h"

#include "model/clip.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vellum {
namespace {

// A polyline wholly beside the closed region has no visible segment.
bool Reaches(const Rect<float>& b, const Rect<float>& region)
{
    return !(b.maxX < region.minX || b.minX > region.maxX || b.maxY < region.minY || b.minY > region.maxY);
}

// Beyond this the indexing leaves the drawing to the plain scan.
constexpr double kIndexedReach = 1 << 30;

// Below this every coordinate is a float exactly, so the clipper hands back the points it got.
constexpr float kExactFloat = 1 << 24;

// The pieces of the polyline with bounds b in the closed region, as ClipToRect cuts them. A
// polyline wholly inside comes out whole with its repeated points dropped, without clipping
// each segment: most polylines of a block are.
void Clip(const CPolyline& polyline, const Rect<float>& b, const Rect<float>& region, CPolylineArray& out)
{
    const bool inside = b.minX >= region.minX && b.maxX <= region.maxX && b.minY >= region.minY &&
                        b.maxY <= region.maxY && std::max({-b.minX, b.maxX, -b.minY, b.maxY}) < kExactFloat;
    if (!inside) {
        polyline.ClipToRect(region, out);
        return;
    }
    const vellum::PointSpan points = polyline.Points();
    size_t kept = points.size() > 0 ? 1 : 0;
    for (size_t i = 1; i < points.size(); ++i) kept += points[i] != points[i - 1];
    if (kept < 2) return;
    if (kept == points.size()) {
        out.AddPoints(points);
        return;
    }
    CPolyline piece;
    piece.Reserve(kept);
    for (const PlotPoint& p : points) piece.AddPoint(p.x, p.y);
    out.Add(std::move(piece));
}

} // namespace

BlockCutter::BlockCutter(const CPolylineArray& drawing_, int32_t blockLengthUnits_, int32_t blockWidthUnits_,
                         int blocksPerStrip_)
    : drawing(drawing_), blockLengthUnits(blockLengthUnits_), blockWidthUnits(blockWidthUnits_),
      blocksPerStrip(blocksPerStrip_)
{
    boxes.reserve(drawing.Polylines().size());
    for (const CPolyline& pl : drawing.Polylines()) {
        const UnitRect b = pl.Bounds();
        // Compared as floats, like the clipper sees the points.
        boxes.push_back(Rect<float>{static_cast<float>(b.minX), static_cast<float>(b.minY), static_cast<float>(b.maxX),
                                    static_cast<float>(b.maxY)});
    }
    IndexBlocks();
}

BlockCutter::~BlockCutter() = default;

void BlockCutter::IndexBlocks()
{
    if (blocksPerStrip <= 0 || blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const double length = blockLengthUnits, width = blockWidthUnits;
    if (blocksPerStrip * length > kIndexedReach) return;
    for (const Rect<float>& b : boxes)
        if (std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)}) > kIndexedReach)
            return;
    // The blocks a polyline's bounds may reach, one block wider on each side than the bounds say
    // (and more for blocks so short that a float's rounding spans them); each is then tested
    // exactly as ExtractBlock tests it.
    const int columnMargin = 2 + static_cast<int>(512 / length), stripMargin = 2 + static_cast<int>(512 / width);
    const auto visit = [&](const Rect<float>& b, auto&& take) {
        const int firstColumn = std::max(0, static_cast<int>(std::floor(b.minX / length)) - columnMargin);
        const int lastColumn =
            std::min(blocksPerStrip - 1, static_cast<int>(std::floor(b.maxX / length)) + columnMargin);
        const int firstStrip = std::max(0, static_cast<int>(std::floor(b.minY / width)) - stripMargin);
        const int lastStrip = static_cast<int>(std::floor(b.maxY / width)) + stripMargin;
        for (int strip = firstStrip; strip <= lastStrip; ++strip)
            for (int column = firstColumn; column <= lastColumn; ++column)
                if (Reaches(b, BlockRegion(strip, column, blockLengthUnits, blockWidthUnits)))
                    take(static_cast<size_t>(strip) * blocksPerStrip + column);
    };
    // Lists that would outgrow the drawing (blocks far more than polylines, or polylines that
    // each reach many blocks) are not made.
    const size_t limit = 8 * boxes.size() + (size_t{1} << 20);
    // Each (block, polyline) pair is found once, then sorted by block with the polylines in order.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<uint32_t> counts;
    bool tooMany = false;
    for (size_t i = 0; i < boxes.size() && !tooMany; ++i)
        visit(boxes[i], [&](size_t k) {
            tooMany = tooMany || k >= limit || pairs.size() >= limit;
            if (tooMany) return;
            if (counts.size() <= k) counts.resize(k + 1, 0);
            ++counts[k];
            pairs.emplace_back(uint32_t(k), uint32_t(i));
        });
    if (tooMany) return;
    firstOfBlock.assign(counts.size() + 1, 0);
    for (size_t k = 0; k < counts.size(); ++k) firstOfBlock[k + 1] = firstOfBlock[k] + counts[k];
    reaching.resize(firstOfBlock.back());
    std::vector<uint32_t> fill(firstOfBlock.begin(), firstOfBlock.end() - 1);
    for (const auto& [k, i] : pairs) reaching[fill[k]++] = i;
    indexed = true;
}

void BlockCutter::ExtractBlock(int k, CPolylineArray& out) const
{
    out.Clear();
    if (blocksPerStrip <= 0 || k < 0 || blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const Rect<float> region = BlockRegion(k / blocksPerStrip, k % blocksPerStrip, blockLengthUnits, blockWidthUnits);
    const auto& polylines = drawing.Polylines();
    if (indexed) {
        // A block past the last one listed is reached by none.
        if (static_cast<size_t>(k) + 1 >= firstOfBlock.size()) return;
        for (uint32_t r = firstOfBlock[k]; r < firstOfBlock[static_cast<size_t>(k) + 1]; ++r)
            Clip(polylines[reaching[r]], boxes[reaching[r]], region, out);
        return;
    }
    for (size_t i = 0; i < polylines.size(); ++i)
        if (Reaches(boxes[i], region)) Clip(polylines[i], boxes[i], region, out);
}

namespace {

// The blocks of size step along one axis, 0 to count - 1, whose closed regions may meet [lo, hi]:
// one more on either side than the exact count, for the roundings of single precision; the
// caller tests each as the clipper compares.
void BlocksNear(float lo, float hi, int32_t step, int count, int& first, int& last)
{
    const double size = step;
    first = static_cast<int>(std::max(0.0, std::floor((static_cast<double>(lo) - size - 1) / size) - 1));
    last = static_cast<int>(std::min(static_cast<double>(count) - 1, std::floor(static_cast<double>(hi) / size) + 1));
}

} // namespace

void BlockCutter::ForEachPiece(int stripCount, const PieceTaker& take) const
{
    if (blocksPerStrip <= 0 || stripCount <= 0 || blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const auto& polylines = drawing.Polylines();
    CPolylineArray pieces;
    for (size_t i = 0; i < polylines.size(); ++i) {
        const Rect<float>& b = boxes[i];
        int firstStrip, lastStrip, firstBlock, lastBlock;
        BlocksNear(b.minY, b.maxY, blockWidthUnits, stripCount, firstStrip, lastStrip);
        BlocksNear(b.minX, b.maxX, blockLengthUnits, blocksPerStrip, firstBlock, lastBlock);
        for (int strip = firstStrip; strip <= lastStrip; ++strip) {
            for (int block = firstBlock; block <= lastBlock; ++block) {
                const Rect<float> region = BlockRegion(strip, block, blockLengthUnits, blockWidthUnits);
                if (b.maxX < region.minX || b.minX > region.maxX || b.maxY < region.minY || b.minY > region.maxY)
                    continue;
                pieces.Clear();
                Clip(polylines[i], b, region, pieces);
                if (pieces.GetCount() > 0) take(strip * blocksPerStrip + block, pieces);
            }
        }
    }
}

} // namespace vellum
