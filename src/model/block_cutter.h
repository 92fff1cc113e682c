#pragma once
// Cuts many print blocks out of one drawing. It measures every polyline once, so that each block
// clips only the polylines that reach it; the pieces are exactly those of ExtractBlock.
#include "model/polyline.h"

#include <vector>

namespace vellum {

class BlockCutter {
public:
    BlockCutter(const CPolylineArray& drawing, int32_t blockLengthUnits, int32_t blockWidthUnits, int blocksPerStrip);

    // Same result as drawing.ExtractBlock(k, out, ...) with the sizes given above.
    void ExtractBlock(int k, CPolylineArray& out) const;

private:
    const CPolylineArray& drawing;
    int32_t blockLengthUnits;
    int32_t blockWidthUnits;
    int blocksPerStrip;
    // Each polyline's bounds in single precision.
    std::vector<Rect<float>> boxes;
};

} // namespace vellum
