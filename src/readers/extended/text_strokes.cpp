#include "readers/extended/text_strokes.h"

#include "model/units.h"
#include "readers/shx.h"

#include <cmath>

namespace vellum {

TextAdvancer::TextAdvancer(const CSHX& shx, float glyphHeight) : font(&shx), height(glyphHeight) {}

void TextAdvancer::Add(const std::string& more)
{
    if (!font->IsLoaded() || more.empty()) return;
    CPolylineArray strokes;
    size_t i = 0;
    if (pendingLead != 0) {
        // The lone lead byte that ended the text so far pairs with the first byte of more.
        x = beforeLast;
        Glyph(static_cast<uint16_t>((pendingLead << 8) | static_cast<unsigned char>(more[0])), strokes);
        pendingLead = 0;
        i = 1;
    }
    for (; i < more.size(); ++i) {
        if (i + 1 == more.size() && static_cast<unsigned char>(more[i]) >= 0xA1) {
            beforeLast = x;
            pendingLead = static_cast<unsigned char>(more[i]);
        }
        Glyph(GlyphCodeAt(more, i), strokes);
    }
}

void TextAdvancer::Glyph(uint16_t code, CPolylineArray& glyph)
{
    if (IsBlankCode(code)) {
        x += kBlankAdvance * height;
        return;
    }
    if (!font->StrokeGlyph(0.0f, 0.0f, height, code, glyph)) return;
    const UnitRect bounds = glyph.Bounds();
    // A glyph's bounds may span the whole integer range: the width is taken in double.
    const float width = glyph.GetCount() > 0
                            ? static_cast<float>(static_cast<double>(bounds.maxX) - static_cast<double>(bounds.minX))
                            : 0.0f;
    x += width + kGlyphGap * height;
}

double TextAdvance(const CSHX& font, const std::string& text, float height)
{
    TextAdvancer advancer(font, height);
    advancer.Add(text);
    return advancer.Advance();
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
