#pragma once
// One OpenGL line strip through points, fed from memory as they lie.
#include "model/polyline.h"

#include <vector>

void DrawLineStrip(const std::vector<PlotPoint>& points);
