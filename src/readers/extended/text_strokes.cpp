#include "readers/extended/text_strokes.h"

#include "model/units.h"
#include "readers/shx.h"

#include <cmath>

namespace vellum {

double TextAdvance(const CSHX& font, const std::string& text, float height)
{
    if (!font.IsLoaded()) return 0.0;
    float x = 0.0f;
    CPolylineArray glyph;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t code = GlyphCodeAt(text, i);
        if (IsBlankCode(code)) {
            x += kBlankAdvance * height;
            continue;
        }
        if (!font.StrokeGlyph(0.0f, 0.0f, height, code, glyph)) continue;
        const UnitRect bounds = glyph.Bounds();
        const float width = glyph.GetCount() > 0 ? static_cast<float>(bounds.maxX - bounds.minX) : 0.0f;
        x += width + kGlyphGap * height;
    }
    return x;
}

void AppendText(const CSHX* font, const std::string& text, const TextPlacement& at, CPolylineArray& out)
{
    if (!font || text.empty() || !(at.height > 0.0)) return;
    CPolylineArray strokes;
    const bool plain =
        std::fabs(at.widthFactor - 1.0) < 1e-6 && std::fabs(at.shear) < 1e-9 && !at.mirrorX && !at.mirrorY;
    if (plain) {
        font->StrokeText(static_cast<float>(at.x), static_cast<float>(at.y), text, strokes,
                         static_cast<float>(at.height), static_cast<float>(at.angleDegrees));
        out.Append(std::move(strokes));
        return;
    }
    font->StrokeText(0.0f, 0.0f, text, strokes, static_cast<float>(at.height), 0.0f);
    const double a = at.angleDegrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (CPolyline& line : strokes.Polylines()) {
        CPolyline placed;
        placed.Reserve(static_cast<size_t>(line.GetCount()));
        for (const PlotPoint& p : line.Points()) {
            double gx = p.x, gy = p.y;
            if (at.mirrorX) gx = -gx;
            if (at.mirrorY) gy = -gy;
            const double lx = gx * at.widthFactor + at.shear * gy;
            placed.AddPoint(RoundToUnit(at.x + c * lx - s * gy), RoundToUnit(at.y + s * lx + c * gy));
        }
        out.Add(std::move(placed));
    }
}

} // namespace vellum
