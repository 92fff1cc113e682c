#pragma once
// How a drawing falls into print blocks: strips across the paper (Y), each cut into blocks along
// it (X), sized as the settings' block length and width.
#include "model/polyline.h"

#include <cstdint>

namespace vellum {

// Counts saturated to int, extents to the coordinate range. No blocks for sizes of zero or less.
struct BlockLayout {
    int blocks = 0; // strips x blocks per strip
    int strips = 0;
    int blocksPerStrip = 0;
    int32_t extentX = 0;
    int32_t extentY = 0;
};

BlockLayout LayOutBlocks(const CPolylineArray& drawing, int32_t blockLengthUnits, int32_t blockWidthUnits);

} // namespace vellum
