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

// Text in the font's codes (ASCII and GB2312). Text that is UTF-8 is converted, a character the
// font's set lacks becoming '?'; other text, GB2312 or GBK bytes as garment CAD programs write,
// stays as it is and strokes as the classic reading strokes it. Text that reads both ways is taken
// as UTF-8 only when it gives Chinese characters.
std::string ToFontCodes(const std::string& text);

// Whether text is well-formed UTF-8.
bool IsUtf8(const std::string& text);

// UTF-8 text in the font's codes, '?' for a character the font's set lacks or a broken sequence.
std::string Utf8ToFontCodes(const std::string& text);

// Appends the strokes of text to out. With no stretch, shear or mirror the text is stroked by
// StrokeText at (x, y), exactly as the classic readers stroke it.
void AppendText(const CSHX* font, const std::string& text, const TextPlacement& placement, CPolylineArray& out);

} // namespace vellum
