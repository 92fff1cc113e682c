#pragma once
// The plain cut of a print block, every polyline of the drawing clipped to the block's region:
// the yardstick the block cutter's indexed cuts are held to.
#include "model/clip.h"
#include "model/polyline.h"

#include <cstdint>

// Block `block` of strip `strip`; out is emptied first.
inline void PlainBlockCutAt(const CPolylineArray& drawing, int strip, int block, CPolylineArray& out,
                            int32_t blockLengthUnits, int32_t blockWidthUnits)
{
    out.Clear();
    if (blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const vellum::Rect<float> region = vellum::BlockRegion(strip, block, blockLengthUnits, blockWidthUnits);
    for (const CPolyline& pl : drawing.Polylines()) pl.ClipToRect(region, out);
}

// Block k, counted strip after strip.
inline void PlainBlockCut(const CPolylineArray& drawing, int k, CPolylineArray& out, int32_t blockLengthUnits,
                          int32_t blockWidthUnits, int blocksPerStrip)
{
    out.Clear();
    if (blocksPerStrip <= 0 || k < 0) return;
    PlainBlockCutAt(drawing, k / blocksPerStrip, k % blocksPerStrip, out, blockLengthUnits, blockWidthUnits);
}
