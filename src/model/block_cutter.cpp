#include "model/block_cutter.h"

#include "model/clip.h"

#include <algorithm>
#include <cmath>

namespace vellum {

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
}

void BlockCutter::ExtractBlock(int k, CPolylineArray& out) const
{
    out.Clear();
    if (blocksPerStrip <= 0 || k < 0 || blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const Rect<float> region = BlockRegion(k / blocksPerStrip, k % blocksPerStrip, blockLengthUnits, blockWidthUnits);
    const auto& polylines = drawing.Polylines();
    for (size_t i = 0; i < polylines.size(); ++i) {
        const Rect<float>& b = boxes[i];
        // A polyline wholly beside the closed region has no visible segment.
        if (b.maxX < region.minX || b.minX > region.maxX || b.maxY < region.minY || b.minY > region.maxY) continue;
        polylines[i].ClipToRect(region, out);
    }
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
                polylines[i].ClipToRect(region, pieces);
                if (pieces.GetCount() > 0) take(strip * blocksPerStrip + block, pieces);
            }
        }
    }
}

} // namespace vellum
