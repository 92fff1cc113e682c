#pragma once
// Rectangle clipping for print blocks (Cohen-Sutherland, single precision).
#include "model/rect.h"

#include <cstdint>

namespace vellum {

// The closed region from x to x + width and y to y + height, as the clipper compares it.
Rect<float> ClipRegion(int32_t x, int32_t y, int32_t width, int32_t height);
// The closed region of block `block` of strip `strip`: one unit longer and wider than the block,
// so that neighbouring blocks share their edges.
Rect<float> BlockRegion(int strip, int block, int32_t blockLengthUnits, int32_t blockWidthUnits);

} // namespace vellum

// Flags: 1 left of xmin, 2 right of xmax, 8 below ymin, 4 above ymax.
int OutCode(float x, float y, float xmin, float xmax, float ymin, float ymax);
// False when no part of the segment is in the rectangle; else the visible part, same direction.
bool ClipSegment(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin, float ymax, float& cx1,
                 float& cy1, float& cx2, float& cy2);
