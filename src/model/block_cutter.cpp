#include "model/block_cutter.h"

#include "model/clip.h"
#include "model/units.h"

BlockCutter::BlockCutter(const CPolylineArray& drawing_, int32_t blockLengthUnits_, int32_t blockWidthUnits_,
                         int blocksPerStrip_)
    : drawing(drawing_), blockLengthUnits(blockLengthUnits_), blockWidthUnits(blockWidthUnits_),
      blocksPerStrip(blocksPerStrip_)
{
    boxes.reserve(drawing.Polylines().size());
    for (const CPolyline& pl : drawing.Polylines()) {
        int32_t x0, y0, x1, y1;
        pl.GetBounds(x0, y0, x1, y1);
        // Compared as floats, like the clipper sees the points.
        boxes.push_back(Box{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                            static_cast<float>(y1)});
    }
}

void BlockCutter::ExtractBlock(int k, CPolylineArray& out) const
{
    out.Clear();
    if (blocksPerStrip <= 0 || k < 0 || blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const int64_t x = static_cast<int64_t>(k % blocksPerStrip) * blockLengthUnits;
    const int64_t y = static_cast<int64_t>(k / blocksPerStrip) * blockWidthUnits;
    ClipRect rect;
    rect.x = vellum::SaturateToUnit(x);
    rect.y = vellum::SaturateToUnit(y);
    rect.width = vellum::SaturateToUnit(static_cast<int64_t>(blockLengthUnits) + 1);
    rect.height = vellum::SaturateToUnit(static_cast<int64_t>(blockWidthUnits) + 1);
    const float xmin = static_cast<float>(rect.x);
    const float xmax = static_cast<float>(static_cast<int64_t>(rect.x) + rect.width);
    const float ymin = static_cast<float>(rect.y);
    const float ymax = static_cast<float>(static_cast<int64_t>(rect.y) + rect.height);
    const auto& polylines = drawing.Polylines();
    for (size_t i = 0; i < polylines.size(); ++i) {
        const Box& b = boxes[i];
        // A polyline wholly beside the closed region has no visible segment.
        if (b.maxX < xmin || b.minX > xmax || b.maxY < ymin || b.minY > ymax) continue;
        polylines[i].ClipToRect(rect, out);
    }
}
