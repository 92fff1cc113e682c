/*
 * Turns label text into the byte codes the big font is drawn by, measures it, and lays down its
 * strokes. The conversion first decides which encoding the bytes are in and passes text that needs
 * no change straight through; only real UTF-8 reaches iconv. Measuring and stroking take text
 * already in font codes and don't convert it, so a caller converts first. The only state kept
 * between calls is one iconv converter per thread.
 */
#include "readers/extended/text_strokes.h"

#include "model/units.h"
#include "readers/shx.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iconv.h>
#include <vector>

namespace vellum {

namespace {

// The code points of well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* points)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = lead;
        // Lead bytes 0x80 to 0xC1 and 0xF5 up match no range and are refused below. For C3 A9 the
        // lead leaves 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;
        }
        // The sequence's last byte sits at i + extra, so that index must lie inside the text
        // before the loop reads it.
        if (extra > 0 && i + static_cast<size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Two-byte forms need no check here, since a lead from 0xC2 up already gives at least
        // 0x80.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (points) points->push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Every byte from 0xA1 up leads a pair with a second byte from 0xA1 to 0xFE, as GB2312 is written.
bool ReadsAsGb2312(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes from 0x80 to 0xA0 pass as single bytes, just like ASCII.
        if (static_cast<unsigned char>(text[i]) < 0xA1) continue;
        if (i + 1 >= text.size()) return false;
        const auto trail = static_cast<unsigned char>(text[++i]);
        if (trail < 0xA1 || trail > 0xFE) return false;
    }
    return true;
}

} // namespace

bool IsUtf8(const std::string& text) { return DecodeUtf8(text, nullptr); }

std::string Utf8ToFontCodes(const std::string& text)
{
    // One converter a thread, opened when first needed.
    struct Converter {
        iconv_t cd = iconv_open("GB2312", "UTF-8");
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Converter converter;
    std::string out;
    if (converter.cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    // Puts the converter back in its initial state, as an earlier call may have left it in the
    // middle of something.
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(converter.cd, &in, &inLeft, &o, &outLeft);
        // Kept before the error is looked at: iconv may have converted characters ahead of the one
        // it stopped on. E2BIG only means the buffer is full, and the loop goes on from where in
        // now stands.
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character the font's set lacks, or broken UTF-8: one question mark for it.
            out.push_back('?');
            ++in;
            --inLeft;
            // Skips the rest of the failed character, so a text ending in the cut sequence E4 B8
            // gives one '?' and not two.
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
    }
    return out;
}

std::string ToFontCodes(const std::string& text)
{
    std::vector<uint32_t> points;
    if (!DecodeUtf8(text, &points)) return text;
    // ASCII is the same in both encodings; empty text leaves here too.
    if (std::all_of(points.begin(), points.end(), [](uint32_t cp) { return cp < 0x80; })) return text;
    // GB2312 text now and then is well-formed UTF-8 too, but then it reads as accented letters,
    // Greek or Cyrillic rather than as Chinese.
    const bool chinese =
        std::all_of(points.begin(), points.end(), [](uint32_t cp) { return cp < 0x80 || cp >= 0x2E80; });
    // The bytes C4 A3 are a GB2312 pair but also UTF-8 for U+0123, which is below 0x2E80, so they
    // stay as they are. E4 B8 AD leaves AD without a partner, so it is converted.
    if (ReadsAsGb2312(text) && !chinese) return text;
    return Utf8ToFontCodes(text);
}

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
        // A code the font can't stroke adds neither width nor gap, whereas a glyph stroked without
        // lines still adds the gap.
        if (!font.StrokeGlyph(0.0f, 0.0f, height, code, glyph)) continue;
        const UnitRect bounds = glyph.Bounds();
        const float width = glyph.GetCount() > 0 ? static_cast<float>(bounds.maxX - bounds.minX) : 0.0f;
        x += width + kGlyphGap * height;
    }
    return x;
}

void AppendText(const CSHX* font, const std::string& text, const TextPlacement& at, CPolylineArray& out)
{
    // Written as a negated comparison so that a NaN height is turned away as well.
    if (!font || text.empty() || !(at.height > 0.0)) return;
    CPolylineArray strokes;
    // The angle is left out of this test because StrokeText can turn the text itself.
    const bool plain =
        std::fabs(at.widthFactor - 1.0) < 1e-6 && std::fabs(at.shear) < 1e-9 && !at.mirrorX && !at.mirrorY;
    if (plain) {
        font->StrokeText(static_cast<float>(at.x), static_cast<float>(at.y), text, strokes,
                         static_cast<float>(at.height), static_cast<float>(at.angleDegrees));
        out.Append(std::move(strokes));
        return;
    }
    // Stroked unturned at the origin, because mirroring, stretch and shear work about the text's
    // start and along its own baseline, before the turn.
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
            // With widthFactor 2 and shear 0.5, the point (10, 20) gives lx = 20 + 10 = 30; turned
            // by 90 degrees it lands at (x - 20, y + 30).
            const double lx = gx * at.widthFactor + at.shear * gy;
            placed.AddPoint(RoundToUnit(at.x + c * lx - s * gy), RoundToUnit(at.y + s * lx + c * gy));
        }
        out.Add(std::move(placed));
    }
}

} // namespace vellum
