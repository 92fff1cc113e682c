#pragma once
// Text through the big font for the extended readers: how far a text advances, and its strokes
// stretched, turned and placed, for labels and DXF texts that need more than StrokeText gives.
#include "model/polyline.h"

#include <string>

class CSHX;

namespace vellum {

// How far StrokeText moves along the baseline for text at this height: glyph widths plus an
// eighth of the height after each, 0.7 of the height for blanks and bytes without a glyph code.
double TextAdvance(const CSHX& font, const std::string& text, float height);

// Where a text's strokes go: a glyph point (gx, gy), stroked at the origin with the height,
// lands at origin + turn(angle) * (gx * widthFactor + shear * gy, gy).
struct TextPlacement {
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
    double angleDegrees = 0.0;
    double widthFactor = 1.0;
    double shear = 0.0;   // tangent of the oblique angle
    bool mirrorX = false; // written backwards: mirrored about the start (DXF generation flag 2)
    bool mirrorY = false; // upside down: mirrored about the baseline (DXF generation flag 4)
};

// Appends the strokes of text to out. With no stretch, shear or mirror the text is stroked by
// StrokeText at (x, y), exactly as the classic readers stroke it.
void AppendText(const CSHX* font, const std::string& text, const TextPlacement& placement, CPolylineArray& out);

} // namespace vellum
