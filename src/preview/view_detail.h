#pragma once
// Detail of the preview's picture at a scale: a zoomed-out view draws each polyline with the
// points that are at least a tolerance apart, the tolerance at most one pixel, so the picture
// looks the same while the renderer handles a fraction of the segments (a 20 MB marker fitted
// to the window has dozens of points to a pixel).
#include "model/polyline.h"

#include <cstdint>
#include <vector>

namespace vellum {

// Level 0 is the full picture; level n thins with a tolerance of 2^n drawing units. The level
// chosen keeps the tolerance within one pixel of unitsPerPixel.
int DetailLevel(double unitsPerPixel);
int32_t DetailTolerance(int level);

// out = the first point, every point at least tolerance (in x or y) from the last point kept,
// and the last point. Every point left out lies within tolerance of a point kept before it.
void ThinPoints(PointSpan in, int32_t tolerance, std::vector<PlotPoint>& out);

} // namespace vellum
