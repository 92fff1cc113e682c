#pragma once
// How a drawing is laid on the paper before it is cut into blocks.
#include "model/polyline.h"

namespace vellum {

struct Orientation {
    bool turn = false;    // a quarter turn counter-clockwise about (0, 0)
    bool mirror = false;  // top to bottom, after the turn
    bool toOrigin = true; // then moved so that its bounds start at (0, 0)
};

// Turns, mirrors and moves the drawing, each as orientation asks, in that order.
void Orient(CPolylineArray& drawing, const Orientation& orientation);

} // namespace vellum
