#pragma once
// Drawing into the current OpenGL context, fed from the points as they lie in memory.
#include "model/polyline.h"

#include <vector>

namespace vellum {

// One line strip a polyline.
void DrawLineStrips(const CPolylineArray& drawing);
// Separate line segments from x, y float pairs (two vertices a segment), drawn in one call.
void DrawLineVertices(const std::vector<float>& vertices);

} // namespace vellum
