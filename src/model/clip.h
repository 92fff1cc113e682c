#pragma once
// Rectangle clipping for print blocks (Cohen-Sutherland, single precision).
#include <cstdint>

// The closed region from x to x + width and y to y + height, edges included.
struct ClipRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Flags: 1 left of xmin, 2 right of xmax, 8 below ymin, 4 above ymax.
int OutCode(float x, float y, float xmin, float xmax, float ymin, float ymax);
// False when no part of the segment is in the rectangle; else the visible part, same direction.
bool ClipSegment(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin,
                 float ymax, float& cx1, float& cy1, float& cx2, float& cy2);
