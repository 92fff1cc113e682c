#pragma once
// Plotting a drawing through the command writer.
#include "model/polyline.h"

class CPlotter;

namespace vellum {

// Each polyline in order, its first point as a move and the rest as draws. The writer's answers
// are not looked at and nothing is retried.
void PlotDrawing(const CPolylineArray& drawing, CPlotter& plotter);

} // namespace vellum
