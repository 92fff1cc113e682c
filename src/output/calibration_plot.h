#pragma once
// The calibration plot: a frame of known length along the paper (X) and across it (Y), with a
// millimetre scale at each end of both sides, for the operator to measure and type into the
// compensation calculator. It is plotted with both factors at 1, so the calculator's design size
// over the measured size is the factor itself.
//
//   frame    one closed rectangle, lower left corner at the origin
//   scales   ticks every millimetre for the first and last 10 mm of the bottom and the left
//            side, outside the frame: 2 mm long, 3.5 mm every fifth, 5 mm every tenth
#include "model/plotter_settings.h"
#include "model/polyline.h"

namespace vellum {

struct CalibrationFrame {
    double alongMm = 1000;
    double acrossMm = 500;
};

// The frame in plotter steps of the resolution (dots per inch).
CPolylineArray CalibrationDrawing(const CalibrationFrame& frame, int resolution);

// The settings to plot it with: factors at 1, no block frame, and one print block that holds it
// whole, so no block seam falls on a side.
PlotterSettings CalibrationSettings(PlotterSettings settings, const CalibrationFrame& frame);

// Lengths the frame may have: a scale at each end needs 30 mm, a plotter at most 100 m.
bool CalibrationLengthFits(double mm);

} // namespace vellum
