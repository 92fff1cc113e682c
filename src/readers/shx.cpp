#include "readers/shx.h"

#include "model/units.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <strings.h>

using vellum::CPolylineList;
using vellum::GlyphCodeAt;
using vellum::IsBlankCode;
using vellum::kBlankAdvance;
using vellum::kGlyphGap;
using vellum::Union;
using vellum::UnitRect;

// Stroke codes of a glyph definition (one byte each, then their arguments):
//   0            nothing             1  pen down            2  pen up
//   3, 4 + 1     scale (passed over) 5, 6  position stack (passed over)
//   7 + 1        sub-shape (passed over)
//   8 + dx dy    one displacement    9 + (dx dy)* 0 0   displacements up to the pair 0, 0
//   10 + 2       octant arc (passed over, the point stays)
//   11..15       passed over without arguments
//   16..255      vector: length = code / 16, direction = code % 16, drawn in eight directions

namespace {

constexpr float kFontScale = 0.007874016f; // 1/127: a glyph 127 units high at height 1
constexpr float kMinAngle = 0.000001f;
constexpr uint16_t kFirstGlyphCode = 0xA1A1;

// The sixteen vector directions quantised to eight: unit steps (dx, dy).
void VectorStep(int direction, int& dx, int& dy)
{
    static const signed char steps[16][2] = {
        {1, 0},  {1, 1},   {1, 1},   {1, 1},   {0, 1},  {-1, 1}, {-1, 1}, {-1, 1},
        {-1, 0}, {-1, -1}, {-1, -1}, {-1, -1}, {0, -1}, {1, -1}, {1, -1}, {1, -1},
    };
    dx = steps[direction][0];
    dy = steps[direction][1];
}

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The bounds of the polylines of out from index first on, as CPolylineArray::Bounds gives
// them for a drawing of those alone: all 0 when there are none.
void GlyphBounds(const CPolylineArray& out, int first, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY)
{
    const CPolylineList& lines = out.Polylines();
    UnitRect bounds;
    for (size_t i = static_cast<size_t>(first); i < lines.size(); ++i)
        bounds = i == static_cast<size_t>(first) ? lines[i].Bounds() : Union(bounds, lines[i].Bounds());
    minX = bounds.minX;
    minY = bounds.minY;
    maxX = bounds.maxX;
    maxY = bounds.maxY;
}

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

CSHX::~CSHX() { Unload(); }

CSHX::Kind CSHX::DetectKind(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return KIND_NONE;
    char head[11];
    if (!in.read(head, sizeof head) || strncasecmp(head, "AutoCAD-86 ", sizeof head) != 0) return KIND_NONE;
    char word[7];
    if (in.read(word, 6) && strncasecmp(word, "shapes", 6) == 0) return KIND_SHAPES;
    in.clear();
    in.seekg(11);
    if (!in.read(word, 7)) return KIND_NONE;
    if (strncasecmp(word, "unifont", 7) == 0) return KIND_UNIFONT;
    if (strncasecmp(word, "bigfont", 7) == 0) return KIND_BIGFONT;
    return KIND_NONE;
}

bool CSHX::Load(const std::string& path)
{
    Unload();
    fontScale = 1.0f;
    if (DetectKind(path) != KIND_BIGFONT) return false;
    return LoadBigFont(path);
}

void CSHX::Unload()
{
    file.Release();
    data = nullptr;
    dataSize = 0;
    glyphIndex.clear();
    fileName.clear();
    kind = KIND_NONE;
}

bool CSHX::LoadBigFont(const std::string& path)
{
    // Mapped read-only (a small font is read); a font file cut short while it is loaded reads as
    // zeros from its cut, which stroke as nothing, instead of bringing the program down.
    if (!file.Read(path) || file.Size() == 0) {
        file.Release();
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.Data());
    const size_t size = file.Size();

    auto refuse = [&]() {
        file.Release();
        return false;
    };

    // Signature through its zero byte.
    const void* zero = std::memchr(bytes, 0, size);
    if (!zero) return refuse();
    size_t pos = static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes) + 1;
    // Entry count, then header words through the first zero word (the font's own entry code).
    if (pos + 2 > size) return refuse();
    const uint16_t entryCount = ReadU16(bytes + pos);
    pos += 2;
    for (;;) {
        if (pos + 2 > size) return refuse();
        const uint16_t word = ReadU16(bytes + pos);
        pos += 2;
        if (word == 0) break;
    }
    pos += 6; // rest of the font's own entry

    // A short file keeps the entries read up to its end.
    for (uint32_t i = 0; i < entryCount && pos + 8 <= size; ++i, pos += 8) {
        const uint16_t code = ReadU16(bytes + pos);
        if (code < kFirstGlyphCode) continue;
        glyphIndex[code] = GlyphEntry{ReadU16(bytes + pos + 2), ReadU32(bytes + pos + 4)};
    }

    data = bytes;
    dataSize = size;
    fontScale = kFontScale;
    fileName = path;
    kind = KIND_BIGFONT;
    return true;
}

bool CSHX::StrokeGlyph(float x, float y, float height, uint16_t code, CPolylineArray& out) const
{
    out.Clear();
    CPolyline stroke;
    return AppendGlyph(x, y, height, code, out, stroke);
}

bool CSHX::AppendGlyph(float x, float y, float height, uint16_t code, CPolylineArray& out, CPolyline& stroke) const
{
    if (!data) return false;
    const auto found = glyphIndex.find(code);
    if (found == glyphIndex.end()) return false;
    const GlyphEntry& entry = found->second;
    if (entry.offset > dataSize || entry.length > dataSize - entry.offset) return false;
    const int firstStroke = out.GetCount();

    const float scale = height * fontScale;
    const unsigned char* def = data + entry.offset;
    // Argument bytes are read in place and may lie past the definition, but never past the file.
    const size_t avail = dataSize - entry.offset;

    int32_t cx = 0, cy = 0;
    float px = 0.0f, py = 0.0f;
    bool penDown = false;
    stroke.Clear();

    // The stroke is copied into the drawing's point blocks; its own room is kept for the next.
    auto finishStroke = [&]() {
        if (stroke.GetCount() >= 2) out.Add(stroke);
        stroke.Clear();
    };
    auto move = [&](int dx, int dy) {
        cx = vellum::SaturatingAdd(cx, dx);
        cy = vellum::SaturatingAdd(cy, dy);
        px = static_cast<float>(cx) * scale;
        py = static_cast<float>(cy) * scale;
        if (penDown) stroke.AddPoint(vellum::TruncToUnit(px), vellum::TruncToUnit(py));
    };
    auto signedAt = [&](size_t at) { return static_cast<int>(static_cast<signed char>(def[at])); };

    size_t i = 0;
    while (i < entry.length) {
        const unsigned char c = def[i++];
        switch (c) {
        case 1:
            penDown = true;
            stroke.AddPoint(vellum::TruncToUnit(px), vellum::TruncToUnit(py));
            break;
        case 2:
            finishStroke();
            penDown = false;
            break;
        case 3:
        case 4:
        case 7: ++i; break;
        case 8:
            if (i + 2 > avail) {
                i = avail;
                break;
            }
            move(signedAt(i), signedAt(i + 1));
            i += 2;
            break;
        case 9:
            for (;;) {
                if (i + 2 > avail) {
                    i = avail;
                    break;
                }
                const int dx = signedAt(i), dy = signedAt(i + 1);
                i += 2;
                if (dx == 0 && dy == 0) break;
                move(dx, dy);
            }
            break;
        case 10: i += 2; break;
        default:
            if (c >= 16) {
                const int length = c >> 4;
                int dx, dy;
                VectorStep(c & 15, dx, dy);
                move(dx * length, dy * length);
            }
            break; // 0, 5, 6 and 11 to 15 are passed over
        }
    }
    finishStroke();

    // The glyph's bounds, as those of a drawing of its strokes alone.
    int32_t minX, minY, maxX, maxY;
    GlyphBounds(out, firstStroke, minX, minY, maxX, maxY);
    const int32_t dx = vellum::TruncToUnit(x - static_cast<float>(minX));
    const int32_t dy = vellum::TruncToUnit(y);
    if (dx != 0 || dy != 0) {
        CPolylineList& lines = out.Polylines();
        for (size_t k = static_cast<size_t>(firstStroke); k < lines.size(); ++k) lines[k].Translate(dx, dy);
    }
    return true;
}

void CSHX::StrokeText(float x, float y, const std::string& text, CPolylineArray& out, float height, float angle) const
{
    out.Clear();
    AppendText(x, y, text, out, height, angle);
}

void CSHX::AppendText(float x, float y, const std::string& text, CPolylineArray& out, float height, float angle) const
{
    if (!data || text.empty()) return;
    const float x0 = x;
    const int firstStroke = out.GetCount();
    CPolyline stroke;
    stroke.Reserve(64); // room for the longest stroke of most glyphs
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t code = GlyphCodeAt(text, i);
        if (IsBlankCode(code)) {
            x += kBlankAdvance * height;
            continue;
        }
        const int glyphStart = out.GetCount();
        if (!AppendGlyph(x, y, height, code, out, stroke)) continue;
        int32_t minX, minY, maxX, maxY;
        GlyphBounds(out, glyphStart, minX, minY, maxX, maxY);
        x += static_cast<float>(static_cast<int64_t>(maxX) - minX) + kGlyphGap * height;
    }
    if (std::fabs(angle) >= kMinAngle && out.GetCount() > firstStroke) {
        const int32_t cx = vellum::TruncToUnit(x0);
        const int32_t cy = vellum::TruncToUnit(y);
        CPolylineList& lines = out.Polylines();
        for (size_t i = static_cast<size_t>(firstStroke); i < lines.size(); ++i) lines[i].Rotate(angle, cx, cy);
    }
}

namespace vellum {

uint16_t FullWidthCode(unsigned char c)
{
    if (c < 0x20 || c > 0x7E) return 0;
    switch (c) {
    case ' ': return 0xA1A1;
    case '"': return 0xA1B0;
    case '$': return 0xA1E7;
    case '\'': return 0xA1AE;
    case '.': return 0xA1A3;
    case '`': return 0xA3AE;
    case '~': return 0xA1D7;
    default: return static_cast<uint16_t>(0xA300 | (0x80 + c));
    }
}

uint16_t GlyphCodeAt(const std::string& text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0xA1) return FullWidthCode(lead);
    const unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    ++i;
    return static_cast<uint16_t>((lead << 8) | trail);
}

} // namespace vellum
