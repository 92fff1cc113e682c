#pragma once
// Generator of realistic markers: closed pattern pieces laid along a long, narrow sheet.
#include "model/polyline.h"

#include <cstdint>

namespace benchgen {

struct MarkerShape {
    int32_t lengthUnits = 393700; // 10 m at 1000 dpi
    int32_t widthUnits = 62992;   // 1.6 m
    int64_t targetPoints = 1000000;
    uint32_t seed = 20261215;
};

// Closed pieces of 200 to 2000 points each (first point repeated at the end), wavy outlines
// like garment pieces, packed row by row over the sheet until the point target is reached.
CPolylineArray MakeMarker(const MarkerShape& shape);

int64_t CountPoints(const CPolylineArray& drawing);

} // namespace benchgen
