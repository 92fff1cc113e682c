#pragma once
// Which points lie inside a closed outline or on it, found in one walk along the outline: the
// points are sorted by height, and each edge looks only at those within its own heights.
#include "model/polyline.h"

#include <cstdint>
#include <vector>

namespace vellum {

// inside[i]: whether points[i] lies inside outline (a closed run of points, the last equal to the
// first) by the crossings of a ray to the right, or on one of its edges.
void InOrOnOutline(PointSpan outline, const std::vector<PlotPoint>& points, std::vector<uint8_t>& inside);

} // namespace vellum
