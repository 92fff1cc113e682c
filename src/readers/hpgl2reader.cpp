#include "readers/hpgl2reader.h"

#include "model/units.h"
#include "readers/file_buffer.h"
#include "readers/shx.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

constexpr int kSolid = 255;
constexpr float kGap = 100.0f;
// Dashes are laid only over the first 2^24 units of a segment (over 400 m at 1000 dpi), where a
// float still counts whole units. Beyond that the dash arithmetic stalls (it would loop for ever
// near 2^31) and a one-line file would turn into millions of dashes.
constexpr float kMaxDashedLength = 16777216.0f;

inline bool IsLetter(char c)
{
    const unsigned char l = static_cast<unsigned char>(c) | 0x20;
    return l >= 'a' && l <= 'z';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes kept in a command's parameter text; every other byte between the mnemonic and the
// end of the parameters is dropped, so "100 200" reads as the one number 100200.
inline bool IsKept(char c) { return IsDigit(c) || c == ',' || c == '.' || c == '+' || c == '-'; }

// The next kept byte at or after pos (pos moves onto it), or 0 at the end of the parameters.
inline char Peek(const char*& pos, const char* end)
{
    while (pos < end && !IsKept(*pos)) ++pos;
    return pos < end ? *pos : '\0';
}

// "%d" over the kept bytes: optional sign, at least one digit. Values beyond 32 bits saturate.
bool ScanInt(const char*& pos, const char* end, int32_t& value)
{
    const char* p = pos;
    char c = Peek(p, end);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++p;
        c = Peek(p, end);
    }
    if (!IsDigit(c)) return false;
    int64_t magnitude = 0;
    while (IsDigit(c)) {
        if (magnitude <= std::numeric_limits<int32_t>::max()) magnitude = magnitude * 10 + (c - '0');
        ++p;
        c = Peek(p, end);
    }
    value = vellum::SaturateToUnit(negative ? -magnitude : magnitude);
    pos = p;
    return true;
}

// "%f" over the kept bytes: optional sign, digits with at most one point, at least one digit.
// Only the leading digits that can matter for a float are kept, so a huge number costs no memory.
bool ScanFloat(const char*& pos, const char* end, float& value)
{
    constexpr int kMaxDigits = 120;
    char buf[kMaxDigits + 32];
    int n = 0;
    const char* p = pos;
    char c = Peek(p, end);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++p;
        c = Peek(p, end);
    }
    long long exponent = 0; // the kept digits times ten to this power give the value
    bool anyDigit = false;
    bool point = false;
    bool sticky = false; // a digit past the kept ones was not zero
    for (;; ++p, c = Peek(p, end)) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!IsDigit(c)) break;
        anyDigit = true;
        if (n == 0 && c == '0') {
            if (point) --exponent;
        } else if (n < kMaxDigits) {
            buf[n++] = c;
            if (point) --exponent;
        } else {
            if (!point) ++exponent;
            sticky = sticky || c != '0';
        }
    }
    if (!anyDigit) return false;
    pos = p;
    float magnitude = 0.0f;
    if (n > 0) {
        if (sticky) {
            buf[n++] = '1';
            --exponent;
        }
        buf[n++] = 'e';
        const auto tail = std::to_chars(buf + n, buf + sizeof buf, exponent);
        if (std::from_chars(buf, tail.ptr, magnitude).ec == std::errc::result_out_of_range)
            magnitude = exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

inline int32_t Round(float v) { return vellum::RoundToUnit(static_cast<double>(v)); }

} // namespace

CHPGL2::CHPGL2(CPolylineArray* targetDrawing, const ReadContext& readContext)
    : target(targetDrawing), context(readContext)
{
}

bool CHPGL2::Read(const std::string& path)
{
    vellum::FileBuffer file;
    if (!file.Read(path)) return false;
    ReadText(file.Data());
    return true;
}

void CHPGL2::ReadText(const char* text)
{
    cursor = text;
    penX = penY = 0;
    penDown = false;
    labelTerminator = 3;
    lineType = kSolid;
    labelRun = 1.0f;
    labelRise = 0.0f;
    current.Clear();

    char a, b;
    while (NextMnemonic(a, b)) {
        switch ((a << 8) | b) {
        case ('D' << 8) | 'I': SetDirection(); break;
        case ('D' << 8) | 'T':
            if (*cursor != '\0') labelTerminator = *cursor++;
            break;
        case ('I' << 8) | 'N':
            ReadParameters();
            penDown = false;
            break;
        case ('L' << 8) | 'B':
            ReadLabel();
            AddLabel();
            break;
        case ('L' << 8) | 'T': SetLineType(); break;
        case ('P' << 8) | 'A': PlotAbsolute(); break;
        case ('P' << 8) | 'D': PenDown(); break;
        case ('P' << 8) | 'U': PenUp(); break;
        default: ReadParameters(); break;
        }
    }
    FlushPolyline();
    cursor = nullptr;
}

bool CHPGL2::NextMnemonic(char& first, char& second)
{
    for (;;) {
        const char c0 = cursor[0];
        if (c0 == '\0') return false;
        const char c1 = cursor[1];
        if (c1 == '\0') return false;
        const bool secondIsLetter = IsLetter(c1);
        if (IsLetter(c0) && secondIsLetter) {
            first = static_cast<char>(c0 & ~0x20);
            second = static_cast<char>(c1 & ~0x20);
            cursor += 2;
            return true;
        }
        cursor += secondIsLetter ? 1 : 2;
    }
}

CHPGL2::Params CHPGL2::ReadParameters()
{
    Params params{cursor, cursor, false};
    const char* p = cursor;
    for (;; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == ';') {
            params.end = p;
            cursor = p + 1;
            return params;
        }
        if (c == '\0') {
            params.endOfText = true;
            break;
        }
        if (IsLetter(c)) break;
    }
    params.end = p;
    cursor = p;
    return params;
}

bool CHPGL2::NextPair(const Params& params, const char*& pos, int32_t& x, int32_t& y)
{
    const char* end = params.end;
    for (;;) {
        const char c = Peek(pos, end);
        if (c == '\0') return false;
        if (c == '+' || c == '-' || IsDigit(c)) break;
        ++pos;
    }
    const char* p = pos;
    int32_t first, second;
    if (!ScanInt(p, end, first) || Peek(p, end) != ',') return false;
    ++p;
    if (!ScanInt(p, end, second)) return false;
    // Past the rest of the second number (a fraction, say) and the separator after it.
    for (char c = Peek(p, end); c != '\0' && c != ','; c = Peek(p, end)) ++p;
    if (p < end) ++p;
    pos = p;
    x = first;
    y = second;
    return true;
}

void CHPGL2::ReadLabel()
{
    label.clear();
    for (;;) {
        const char c = *cursor;
        if (c == '\0') return;
        ++cursor;
        if (c == labelTerminator || c == ';') return;
        if (c != '\r' && c != '\n') label.push_back(c);
    }
}

void CHPGL2::AddLabel()
{
    if (!context.font || label.empty()) return;
    const float angle = static_cast<float>(DirectionAngle(0.0f, 0.0f, labelRun, labelRise, true));
    context.font->StrokeText(static_cast<float>(penX), static_cast<float>(penY), label, strokes, 200.0f,
                             angle);
    auto& out = target->Polylines();
    out.reserve(out.size() + strokes.Polylines().size());
    for (CPolyline& line : strokes.Polylines()) target->Add(std::move(line));
    strokes.Clear();
}

void CHPGL2::FlushPolyline()
{
    if (current.GetCount() >= 2) {
        if (lineType == kSolid) {
            target->Add(current); // a copy sized to its points; current keeps its room
        } else if (lineType >= 0 && lineType <= 6) {
            const bool shortDash = lineType == 0 || lineType == 1 || lineType == 4;
            AppendDashes(current, shortDash ? 100.0f : 300.0f);
        } else {
            // Unknown line types are drawn both ways: the solid line and long dashes over it.
            target->Add(current);
            AppendDashes(current, 300.0f);
        }
    }
    current.Clear();
}

void CHPGL2::AppendDashes(const CPolyline& line, float dashLength)
{
    const std::vector<PlotPoint>& pts = line.Points();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const float px = static_cast<float>(pts[i].x);
        const float py = static_cast<float>(pts[i].y);
        const float qx = static_cast<float>(pts[i + 1].x);
        const float qy = static_cast<float>(pts[i + 1].y);
        float ux, uy;
        UnitDirection(px, py, qx, qy, ux, uy);
        const float length = Distance(px, py, qx, qy);
        float d = 0.0f;
        float sx = px, sy = py;
        for (;;) {
            CPolyline dash;
            dash.Reserve(2);
            dash.AddPoint(Round(sx), Round(sy));
            if (d >= kMaxDashedLength) {
                // The rest of an overlong segment is one piece, so the drawing keeps its extent.
                dash.AddPoint(pts[i + 1].x, pts[i + 1].y);
                target->Add(std::move(dash));
                break;
            }
            const float dashEnd = d + dashLength;
            const float m = std::min(dashEnd, length);
            dash.AddPoint(Round(px + m * ux), Round(py + m * uy));
            target->Add(std::move(dash));
            d = dashEnd + kGap;
            if (d >= length) break;
            sx = px + d * ux;
            sy = py + d * uy;
        }
    }
}

void CHPGL2::PenUp()
{
    penDown = false;
    FlushPolyline();
    const Params params = ReadParameters();
    const char* pos = params.begin;
    int32_t x, y;
    bool moved = false;
    while (NextPair(params, pos, x, y)) {
        penX = x;
        penY = y;
        moved = true;
    }
    if (moved) current.AddPoint(penX, penY);
}

void CHPGL2::PenDown()
{
    penDown = true;
    const Params params = ReadParameters();
    const char* pos = params.begin;
    int32_t x, y;
    while (NextPair(params, pos, x, y)) {
        penX = x;
        penY = y;
        current.AddPoint(penX, penY);
    }
}

void CHPGL2::PlotAbsolute()
{
    const Params params = ReadParameters();
    const char* pos = params.begin;
    int32_t x, y;
    while (NextPair(params, pos, x, y)) {
        penX = x;
        penY = y;
        if (!penDown) FlushPolyline();
        current.AddPoint(penX, penY);
    }
}

void CHPGL2::SetLineType()
{
    FlushPolyline();
    const Params params = ReadParameters();
    const char* pos = params.begin;
    int32_t type;
    lineType = ScanInt(pos, params.end, type) ? type : kSolid;
}

void CHPGL2::SetDirection()
{
    const Params params = ReadParameters();
    if (params.endOfText) return;
    const char* pos = params.begin;
    if (!ScanFloat(pos, params.end, labelRun)) return;
    if (Peek(pos, params.end) != ',') return;
    ++pos;
    ScanFloat(pos, params.end, labelRise);
}
