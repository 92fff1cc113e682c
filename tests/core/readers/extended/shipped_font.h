#pragma once
// The shipped font for the text tests of the extended readers, and the lines it strokes for a
// text: what a reader must draw for a text or label at that place, height and angle.
#include "readers/shx.h"
#include "support/drawing_builders.h"

#include <string>
#include <vector>

class ShippedFont {
protected:
    bool LoadShippedFont() { return font.Load(VELLUM_SHIPPED_FONT); }

    std::vector<PointList> Stroked(float x, float y, const std::string& text, float height, float angle = 0.0f) const
    {
        CPolylineArray out;
        font.StrokeText(x, y, text, out, height, angle);
        return LinesOf(out);
    }

    CSHX font;
};
