#include "model/block_cutter.h"

#include "model/clip.h"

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

} // namespace vellum
