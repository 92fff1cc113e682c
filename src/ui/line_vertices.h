#pragma once
// Separate line segments from x, y float pairs (two vertices a segment), drawn in one call.
#include <vector>

void DrawLineVertices(const std::vector<float>& vertices);
