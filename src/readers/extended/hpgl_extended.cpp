#include "readers/extended/hpgl_extended.h"

#include "model/clip.h"
#include "model/units.h"
#include "readers/dashes.h"
#include "readers/extended/text_strokes.h"
#include "readers/file_buffer.h"
#include "readers/shx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using vellum::ClipRegion;
using vellum::Rect;

namespace {

constexpr int kSolid = 255;
constexpr double kDefaultChordAngle = 5.0;
// Without an SI or SR the label size is the classic reading's 200 units; the width is the one
// the default character size of the language has against that height.
constexpr double kDefaultLabelHeight = 200.0;
constexpr double kWidthPerHeight = 0.19 / 0.27;
// P2 while no PS names a page: the 10000 by 7200 units from P1 that A4 and letter plotters
// have, which instrument plots are scaled for.
constexpr double kDefaultPageX = 10000.0;
constexpr double kDefaultPageY = 7200.0;
constexpr char kEsc = 0x1b;

inline bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsBlankOrComma(unsigned char c)
{
    return c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v';
}
inline int32_t Round(double v) { return vellum::RoundToUnit(v); }
inline double Radians(double degrees) { return degrees * M_PI / 180.0; }
inline bool Finite(double v) { return std::isfinite(v); }

struct Affine {
    double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;
};

class Interpreter {
public:
    Interpreter(CPolylineArray& drawing, const ReadContext& readContext, const char* text, const char* textEnd)
        : target(drawing), context(readContext), p(text), end(textEnd)
    {
        Initialise(true);
    }

    void Run();

private:
    // Tokens
    bool NextMnemonic(char& a, char& b);
    bool Number(double& value);
    int Numbers(double* values, int most);
    void EndParameters();
    void SkipQuoted();
    void SkipEscape();
    void SkipPcl();

    // State
    void Initialise(bool all);
    void ComputeScaling();
    void ToPlotter(double ux, double uy, double& x, double& y) const
    {
        x = scaling.ax * ux + scaling.bx;
        y = scaling.ay * uy + scaling.by;
    }
    void ToUser(double x, double y, double& ux, double& uy) const
    {
        ux = (x - scaling.bx) / scaling.ax;
        uy = (y - scaling.by) / scaling.ay;
    }

    // Drawing
    void MoveTo(double x, double y, bool draw);
    void Flush();
    void Emit(const CPolyline& line);
    void EmitDashes(const CPolyline& line, float dashLength);
    void EmitOutline(const double* ux, const double* uy, int count);

    // Commands
    void Plot(bool setDown, bool down, int setMode);
    void Encoded();
    bool DecodePe(bool sevenBit, bool utf8, long long& value);
    void Arc(bool relative);
    void Circle();
    void ChordTolerance();
    int ChordCount(double sweepDegrees, double radius, double chord, bool chordGiven) const;
    void ArcPoints(double cux, double cuy, double radius, double startDeg, double sweepDeg, double chord,
                   bool chordGiven, double* firstX, double* firstY, bool draw);
    void Rectangle(bool relative);
    void Wedge();
    void InputP1P2(bool relative);
    void Scale();
    void Rotate();
    void InputWindow();
    void PageSize();
    void LineType();
    void Terminator();
    void CharacterSize(bool relative);
    void Direction(bool relative);
    void LabelOrigin();
    void CharacterPlot();
    void Label();
    void SymbolMode();
    void Polygon();
    double LabelAngle() const;
    double LabelWidth() const;

    CPolylineArray& target;
    ReadContext context;
    const char* p;
    const char* end;

    // Pen, in plotter units of the unrotated frame; the current polyline in the same frame.
    double penX = 0.0, penY = 0.0;
    bool penDown = false;
    // Whether a line drawn now starts at the pen: not at the start, nor after a PU without
    // coordinates, where the classic reading starts lines at their first pair too.
    bool penPlaced = false;
    bool relative = false;
    CPolyline current;
    int lineType = kSolid;
    bool polygonMode = false;

    // Scaling: user units to plotter units, P1 and P2, the page and the SC parameters.
    bool scaled = false;
    Affine scaling;
    double p1x = 0.0, p1y = 0.0, p2x = kDefaultPageX, p2y = kDefaultPageY;
    double pageX = kDefaultPageX, pageY = kDefaultPageY;
    double sc[7] = {};
    int scCount = 0;
    int rotation = 0; // RO: 0, 90, 180 or 270
    bool window = false;
    Rect<float> windowRect;

    // Chords: by angle in degrees, or (CT1) by the largest deviation in current units.
    bool chordByDeviation = false;

    // Labels
    char labelTerminator = 3;
    double runX = 1.0, runY = 0.0;
    bool directionRelative = false;
    int sizeMode = 0; // 0 default, 1 SI (centimetres), 2 SR (per cent of P2 - P1)
    double sizeW = 0.0, sizeH = 0.0;
    int labelOrigin = 1;
    double crX = 0.0, crY = 0.0; // where a carriage return inside a label returns to
    CPolylineArray strokesOut;
};

void Interpreter::Initialise(bool all)
{
    // The line being drawn goes on after IN with the pen up, as in the classic reading, unless its
    // line type, window or turn is about to change.
    if (lineType != kSolid || window || (all && rotation != 0) || polygonMode) Flush();
    relative = false;
    lineType = kSolid;
    polygonMode = false;
    scaled = false;
    scaling = Affine{};
    scCount = 0;
    window = false;
    chordByDeviation = false;
    labelTerminator = 3;
    runX = 1.0;
    runY = 0.0;
    directionRelative = false;
    sizeMode = 0;
    labelOrigin = 1;
    if (all) {
        penDown = false;
        p1x = p1y = 0.0;
        p2x = pageX;
        p2y = pageY;
        rotation = 0;
    }
}

void Interpreter::Run()
{
    char a, b;
    while (NextMnemonic(a, b)) {
        switch ((a << 8) | b) {
        case ('P' << 8) | 'U': Plot(true, false, -1); break;
        case ('P' << 8) | 'D': Plot(true, true, -1); break;
        case ('P' << 8) | 'A': Plot(false, false, 0); break;
        case ('P' << 8) | 'R': Plot(false, false, 1); break;
        case ('P' << 8) | 'E': Encoded(); break;
        case ('A' << 8) | 'A': Arc(false); break;
        case ('A' << 8) | 'R': Arc(true); break;
        case ('C' << 8) | 'I': Circle(); break;
        case ('C' << 8) | 'T': ChordTolerance(); break;
        case ('E' << 8) | 'A':
        case ('R' << 8) | 'A': Rectangle(false); break;
        case ('E' << 8) | 'R':
        case ('R' << 8) | 'R': Rectangle(true); break;
        case ('E' << 8) | 'W':
        case ('W' << 8) | 'G': Wedge(); break;
        case ('I' << 8) | 'P': InputP1P2(false); break;
        case ('I' << 8) | 'R': InputP1P2(true); break;
        case ('S' << 8) | 'C': Scale(); break;
        case ('R' << 8) | 'O': Rotate(); break;
        case ('I' << 8) | 'W': InputWindow(); break;
        case ('P' << 8) | 'S': PageSize(); break;
        case ('L' << 8) | 'T': LineType(); break;
        case ('D' << 8) | 'T': Terminator(); break;
        case ('S' << 8) | 'I': CharacterSize(false); break;
        case ('S' << 8) | 'R': CharacterSize(true); break;
        case ('D' << 8) | 'I': Direction(false); break;
        case ('D' << 8) | 'R': Direction(true); break;
        case ('L' << 8) | 'O': LabelOrigin(); break;
        case ('C' << 8) | 'P': CharacterPlot(); break;
        case ('L' << 8) | 'B': Label(); break;
        case ('S' << 8) | 'M': SymbolMode(); break;
        case ('P' << 8) | 'M': Polygon(); break;
        case ('I' << 8) | 'N':
            EndParameters();
            Initialise(true);
            break;
        case ('D' << 8) | 'F':
            EndParameters();
            Initialise(false);
            break;
        case ('B' << 8) | 'L':
        case ('W' << 8) | 'D': {
            // Texts for the plotter's buffer or display: read like a label, never drawn.
            while (p < end && *p != labelTerminator) ++p;
            if (p < end) ++p;
            break;
        }
        default: EndParameters(); break;
        }
    }
    Flush();
}

// ---- Tokens ---------------------------------------------------------------------------------

bool Interpreter::NextMnemonic(char& a, char& b)
{
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == kEsc) {
            SkipEscape();
            continue;
        }
        if (IsLetter(c) && p + 1 < end && IsLetter(static_cast<unsigned char>(p[1]))) {
            a = static_cast<char>(c & ~0x20);
            b = static_cast<char>(p[1] & ~0x20);
            p += 2;
            return true;
        }
        ++p;
    }
    return false;
}

bool Interpreter::Number(double& value)
{
    for (;;) {
        while (p < end && IsBlankOrComma(static_cast<unsigned char>(*p))) ++p;
        if (p >= end) return false;
        const char c = *p;
        if (!IsDigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.') return false;
        const bool negative = c == '-';
        if (c == '-' || c == '+') ++p;
        long long whole = 0;
        double big = 0.0;
        bool anyDigit = false;
        bool huge = false;
        while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
            if (!huge && whole < 100000000000000000LL) {
                whole = whole * 10 + (*p - '0');
            } else {
                if (!huge) big = static_cast<double>(whole);
                huge = true;
                big = big * 10.0 + (*p - '0');
            }
            anyDigit = true;
            ++p;
        }
        double v = huge ? big : static_cast<double>(whole);
        if (p < end && *p == '.') {
            ++p;
            double scale = 0.1;
            while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
                v += (*p - '0') * scale;
                scale *= 0.1;
                anyDigit = true;
                ++p;
            }
        }
        if (!anyDigit) continue; // a lone sign or point: passed over
        value = negative ? -v : v;
        return true;
    }
}

int Interpreter::Numbers(double* values, int most)
{
    int n = 0;
    double v;
    while (n < most && Number(v)) values[n++] = v;
    EndParameters();
    return n;
}

void Interpreter::EndParameters()
{
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';') {
            ++p;
            return;
        }
        if (IsLetter(c) || c == kEsc) return;
        if (c == '"') {
            SkipQuoted();
            continue;
        }
        ++p;
    }
}

void Interpreter::SkipQuoted()
{
    ++p;
    while (p < end && *p != '"') ++p;
    if (p < end) ++p;
}

// Escapes of the printer languages a plot file may be wrapped in: device control (ESC . x ...:),
// PCL (ESC E, ESC & l 1 O, ...), the switches between PCL and HP-GL/2 (ESC % n B / A) and the
// universal exit with its job-language lines (ESC % -12345 X @PJL ...).
void Interpreter::SkipEscape()
{
    ++p;
    if (p >= end) return;
    const char c = *p;
    if (c == '.') {
        p += 2;
        while (p < end && (IsDigit(static_cast<unsigned char>(*p)) || *p == ';')) ++p;
        if (p < end && *p == ':') ++p;
        return;
    }
    if (c == '%') {
        ++p;
        if (p < end && (*p == '-' || *p == '+')) ++p;
        while (p < end && IsDigit(static_cast<unsigned char>(*p))) ++p;
        if (p >= end) return;
        const char final = *p++;
        if (final == 'A') {
            SkipPcl();
        } else if (final == 'X') {
            for (;;) {
                while (p < end && IsBlankOrComma(static_cast<unsigned char>(*p))) ++p;
                if (p >= end || *p != '@') break;
                while (p < end && *p != '\n') ++p;
            }
        }
        return;
    }
    if (c >= 0x21 && c <= 0x2f) {
        // PCL parameterised: ESC, parameter character, group character, then values each with
        // a parameter character, lower case going on and upper case ending; W carries data.
        ++p;
        if (p < end && *p >= 0x60 && *p <= 0x7e) ++p;
        while (p < end) {
            const char* start = p;
            if (*p == '+' || *p == '-') ++p;
            long long n = 0;
            while (p < end && (IsDigit(static_cast<unsigned char>(*p)) || *p == '.')) {
                if (*p != '.' && n < 100000000) n = n * 10 + (*p - '0');
                ++p;
            }
            if (p >= end) return;
            const char k = *p++;
            if (k == 'W' || k == 'w') p += std::min<long long>(n, end - p);
            if (k >= 0x40 && k <= 0x5e) return;
            if (!(k >= 0x60 && k <= 0x7e) || p == start) return;
        }
        return;
    }
    ++p; // ESC E and other two-byte escapes
}

void Interpreter::SkipPcl()
{
    // PCL until it hands back to HP-GL/2 (ESC % n B) or the job ends (ESC % -12345 X).
    while (p < end) {
        if (*p != kEsc) {
            ++p;
            continue;
        }
        if (p + 1 < end && p[1] == '%') {
            const char* q = p + 2;
            if (q < end && (*q == '-' || *q == '+')) ++q;
            while (q < end && IsDigit(static_cast<unsigned char>(*q))) ++q;
            if (q < end && (*q == 'B' || *q == 'X')) {
                if (*q == 'B') {
                    p = q + 1;
                } else {
                    SkipEscape();
                }
                return;
            }
        }
        SkipEscape();
    }
}

// ---- Scaling ----------------------------------------------------------------------------------

void Interpreter::ComputeScaling()
{
    scaled = false;
    scaling = Affine{};
    if (scCount < 4) return;
    const double type = scCount >= 5 ? sc[4] : 0.0;
    Affine s;
    if (type == 2.0) {
        s.ax = sc[1];
        s.ay = sc[3];
        s.bx = p1x - s.ax * sc[0];
        s.by = p1y - s.ay * sc[2];
    } else {
        const double ux = sc[1] - sc[0], uy = sc[3] - sc[2];
        if (ux == 0.0 || uy == 0.0) return;
        s.ax = (p2x - p1x) / ux;
        s.ay = (p2y - p1y) / uy;
        s.bx = p1x - s.ax * sc[0];
        s.by = p1y - s.ay * sc[2];
        if (type == 1.0) {
            // Isotropic: the smaller factor both ways; the room left over is shared out by the
            // left and bottom percentages (half each at first).
            const double f = std::min(std::fabs(s.ax), std::fabs(s.ay));
            const double left = scCount >= 6 ? sc[5] : 50.0, bottom = scCount >= 7 ? sc[6] : 50.0;
            const double spareX = (std::fabs(s.ax) - f) * std::fabs(ux), spareY = (std::fabs(s.ay) - f) * std::fabs(uy);
            s.ax = std::copysign(f, s.ax);
            s.ay = std::copysign(f, s.ay);
            s.bx = p1x + std::copysign(spareX * left / 100.0, p2x - p1x) - s.ax * sc[0];
            s.by = p1y + std::copysign(spareY * bottom / 100.0, p2y - p1y) - s.ay * sc[2];
        }
    }
    if (!Finite(s.ax) || !Finite(s.ay) || !Finite(s.bx) || !Finite(s.by) || s.ax == 0.0 || s.ay == 0.0) return;
    scaling = s;
    scaled = true;
}

void Interpreter::InputP1P2(bool relativeToPage)
{
    double v[4] = {};
    const int n = Numbers(v, 4);
    // A quarter turn lays the page the other way in the turned coordinates.
    const bool across = rotation == 90 || rotation == 270;
    const double pageW = across ? pageY : pageX, pageH = across ? pageX : pageY;
    if (relativeToPage)
        for (int i = 0; i < n; ++i) v[i] = v[i] / 100.0 * (i % 2 == 0 ? pageW : pageH);
    if (n < 2) {
        p1x = p1y = 0.0;
        p2x = pageW;
        p2y = pageH;
    } else if (n < 4) {
        // A new P1 alone takes P2 along at the same distance.
        p2x += v[0] - p1x;
        p2y += v[1] - p1y;
        p1x = v[0];
        p1y = v[1];
    } else {
        p1x = v[0];
        p1y = v[1];
        p2x = v[2];
        p2y = v[3];
    }
    ComputeScaling();
}

void Interpreter::Scale()
{
    double v[7] = {};
    const int n = Numbers(v, 7);
    scCount = n >= 4 ? n : 0;
    std::copy(v, v + n, sc);
    ComputeScaling();
}

void Interpreter::Rotate()
{
    double v[1] = {0.0};
    Numbers(v, 1);
    Flush();
    const int r = static_cast<int>(std::lround(Finite(v[0]) ? std::fmod(v[0], 360.0) : 0.0));
    const int turned = ((r % 360) + 360) % 360 / 90 * 90;
    // The scaling points follow the page into the turned coordinates.
    if ((turned - rotation) % 180 != 0) {
        std::swap(p1x, p1y);
        std::swap(p2x, p2y);
        ComputeScaling();
    }
    rotation = turned;
}

void Interpreter::InputWindow()
{
    double v[4] = {};
    const int n = Numbers(v, 4);
    Flush();
    window = n >= 4;
    if (!window) return;
    double x1, y1, x2, y2;
    ToPlotter(v[0], v[1], x1, y1);
    ToPlotter(v[2], v[3], x2, y2);
    const int32_t left = Round(std::min(x1, x2)), bottom = Round(std::min(y1, y2));
    windowRect = ClipRegion(left, bottom, vellum::SaturateToUnit(static_cast<int64_t>(Round(std::max(x1, x2))) - left),
                            vellum::SaturateToUnit(static_cast<int64_t>(Round(std::max(y1, y2))) - bottom));
}

void Interpreter::PageSize()
{
    double v[2] = {};
    const int n = Numbers(v, 2);
    if (n >= 1 && v[0] > 0.0) {
        pageX = v[0];
        pageY = n >= 2 && v[1] > 0.0 ? v[1] : v[0];
        p1x = p1y = 0.0;
        p2x = pageX;
        p2y = pageY;
        ComputeScaling();
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

void Interpreter::MoveTo(double x, double y, bool draw)
{
    if (!Finite(x) || !Finite(y)) return;
    if (draw) {
        if (current.GetCount() == 0 && penPlaced) current.AddPoint(Round(penX), Round(penY));
        current.AddPoint(Round(x), Round(y));
    } else if (current.GetCount() > 0) {
        Flush();
    }
    penX = crX = x;
    penY = crY = y;
    penPlaced = true;
}

void Interpreter::Flush()
{
    if (current.GetCount() >= 2) {
        if (polygonMode && current.Points().front() != current.Points().back())
            current.AddPoint(current.Points().front().x, current.Points().front().y);
        if (lineType == kSolid) {
            Emit(current);
        } else if (lineType >= 0 && lineType <= 6) {
            const bool shortDash = lineType == 0 || lineType == 1 || lineType == 4;
            EmitDashes(current, shortDash ? 100.0f : 300.0f);
        } else {
            Emit(current);
            EmitDashes(current, 300.0f);
        }
    }
    current.Clear();
}

// Turns a polyline by RO; quarter turns are exact on integers.
CPolyline Turned(const CPolyline& line, int rotation)
{
    CPolyline turned;
    turned.Reserve(static_cast<size_t>(line.GetCount()));
    for (const PlotPoint& q : line.Points()) {
        int64_t x = q.x, y = q.y;
        for (int r = 0; r < rotation; r += 90) {
            std::swap(x, y);
            x = -x;
        }
        turned.AddPoint(vellum::SaturateToUnit(x), vellum::SaturateToUnit(y));
    }
    return turned;
}

// Clips to the input window and turns by RO, then appends. An unclipped, unturned line is copied
// straight into the drawing's point blocks.
void Interpreter::Emit(const CPolyline& line)
{
    if (window) {
        CPolylineArray pieces;
        line.ClipToRect(windowRect, pieces);
        for (CPolyline& piece : pieces.Polylines())
            target.Add(rotation == 0 ? std::move(piece) : Turned(piece, rotation));
        return;
    }
    if (rotation == 0)
        target.Add(line);
    else
        target.Add(Turned(line, rotation));
}

// The classic reading's dashes.
void Interpreter::EmitDashes(const CPolyline& line, float dashLength)
{
    // One array for every dash: each is copied out by Emit, so a dash costs no allocation.
    CPolyline dash;
    vellum::CutIntoDashes(line.Points(), dashLength, [this, &dash](PlotPoint from, PlotPoint to) {
        dash.Clear();
        dash.AddPoint(from.x, from.y);
        dash.AddPoint(to.x, to.y);
        Emit(dash);
    });
}

// A closed figure in user units, drawn on its own; the pen stays where it is.
void Interpreter::EmitOutline(const double* ux, const double* uy, int count)
{
    Flush();
    for (int i = 0; i < count; ++i) {
        double x, y;
        ToPlotter(ux[i], uy[i], x, y);
        if (!Finite(x) || !Finite(y)) continue;
        current.AddPoint(Round(x), Round(y));
    }
    const bool keep = polygonMode;
    polygonMode = false;
    Flush();
    polygonMode = keep;
}

// ---- Plotting commands --------------------------------------------------------------------------

void Interpreter::Plot(bool setDown, bool down, int setMode)
{
    if (setMode >= 0) relative = setMode == 1;
    if (setDown) {
        penDown = down;
        if (!down) {
            Flush();
            penPlaced = false;
        }
    }
    double x, y;
    while (Number(x)) {
        if (!Number(y)) break;
        double tx, ty;
        if (relative) {
            tx = penX + x * scaling.ax;
            ty = penY + y * scaling.ay;
        } else {
            ToPlotter(x, y, tx, ty);
        }
        MoveTo(tx, ty, penDown);
    }
    EndParameters();
}

bool Interpreter::DecodePe(bool sevenBit, bool utf8, long long& value)
{
    unsigned long long v = 0;
    int shift = 0;
    const int bits = sevenBit ? 5 : 6;
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';' || c == kEsc) return false;
        ++p;
        int digit;
        bool last;
        if (utf8 && (c == 0xC2 || c == 0xC3) && p < end && static_cast<unsigned char>(*p) >= 0x80 &&
            static_cast<unsigned char>(*p) <= 0xBF) {
            c = static_cast<unsigned char>(((c & 0x1F) << 6) | (*p & 0x3F));
            ++p;
        }
        if (sevenBit) {
            if (c < 63 || c > 126) continue;
            last = c >= 95;
            digit = last ? c - 95 : c - 63;
        } else {
            if (c >= 63 && c <= 126) {
                last = false;
                digit = c - 63;
            } else if (c >= 191 && c <= 254) {
                last = true;
                digit = c - 191;
            } else {
                continue;
            }
        }
        if (shift < 62) v |= static_cast<unsigned long long>(digit) << shift;
        shift += bits;
        if (last) {
            const long long magnitude = static_cast<long long>(v >> 1);
            value = (v & 1) ? -magnitude : magnitude;
            return true;
        }
    }
    return false;
}

void Interpreter::Encoded()
{
    // A stream that went through a conversion to UTF-8 (a text editor's doing) carries each byte
    // from 128 up as two. No byte of the encoding lies between 127 and 191, so one such byte
    // shows the conversion, and the pairs are then taken back to their one byte.
    bool utf8 = false;
    for (const char* q = p; q < end && *q != ';' && !utf8; ++q)
        utf8 = static_cast<unsigned char>(*q) >= 0x80 && static_cast<unsigned char>(*q) < 0xBF;
    bool sevenBit = false;
    int fractionBits = 0;
    bool upNext = false, absoluteNext = false;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';') {
            ++p;
            break;
        }
        if (c == kEsc) break;
        long long v;
        switch (c) {
        case ':': // pen number
            ++p;
            DecodePe(sevenBit, utf8, v);
            continue;
        case '<':
            ++p;
            upNext = true;
            continue;
        case '>':
            ++p;
            if (DecodePe(sevenBit, utf8, v)) fractionBits = static_cast<int>(std::clamp<long long>(v, -31, 31));
            continue;
        case '=':
            ++p;
            absoluteNext = true;
            continue;
        case '7':
            ++p;
            sevenBit = true;
            continue;
        default: break;
        }
        long long ix, iy;
        if (!DecodePe(sevenBit, utf8, ix) || !DecodePe(sevenBit, utf8, iy)) continue;
        const double unit = std::ldexp(1.0, -fractionBits);
        const double x = static_cast<double>(ix) * unit, y = static_cast<double>(iy) * unit;
        double tx, ty;
        if (absoluteNext) {
            ToPlotter(x, y, tx, ty);
        } else {
            tx = penX + x * scaling.ax;
            ty = penY + y * scaling.ay;
        }
        penDown = !upNext;
        MoveTo(tx, ty, penDown);
        upNext = absoluteNext = false;
    }
}

int Interpreter::ChordCount(double sweepDegrees, double radius, double chord, bool chordGiven) const
{
    double step = kDefaultChordAngle;
    if (chordGiven) {
        if (chordByDeviation) {
            const double r = std::fabs(radius);
            const double d = std::fabs(chord);
            step = r > 0.0 && d > 0.0 && d < r ? 2.0 * std::acos(1.0 - d / r) * 180.0 / M_PI : 180.0;
        } else {
            step = std::fabs(chord);
        }
    }
    step = std::clamp(Finite(step) ? step : kDefaultChordAngle, 0.5, 180.0);
    return std::max(1, static_cast<int>(std::ceil(std::fabs(sweepDegrees) / step - 1e-9)));
}

// Points of an arc about a centre in user units, from the start angle through the sweep; drawn
// from the pen's place, or only moved to when draw is false.
void Interpreter::ArcPoints(double cux, double cuy, double radius, double startDeg, double sweepDeg, double chord,
                            bool chordGiven, double* firstX, double* firstY, bool draw)
{
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    const int n = ChordCount(sweepDeg, radius, chord, chordGiven);
    for (int i = firstX ? 0 : 1; i <= n; ++i) {
        const double a = Radians(startDeg + sweepDeg * i / n);
        double x, y;
        ToPlotter(cux + radius * std::cos(a), cuy + radius * std::sin(a), x, y);
        if (i == 0) {
            *firstX = x;
            *firstY = y;
        }
        MoveTo(x, y, draw && i > 0);
    }
}

void Interpreter::Arc(bool relativeCentre)
{
    double v[4] = {};
    const int n = Numbers(v, 4);
    if (n < 3) return;
    double ux, uy;
    ToUser(penX, penY, ux, uy);
    const double cx = relativeCentre ? ux + v[0] : v[0];
    const double cy = relativeCentre ? uy + v[1] : v[1];
    const double radius = std::hypot(ux - cx, uy - cy);
    const double start = std::atan2(uy - cy, ux - cx) * 180.0 / M_PI;
    if (!Finite(radius) || !Finite(v[2])) return;
    penPlaced = true; // the arc starts at the pen
    ArcPoints(cx, cy, radius, start, v[2], n >= 4 ? v[3] : 0.0, n >= 4, nullptr, nullptr, penDown);
}

void Interpreter::Circle()
{
    double v[2] = {};
    const int n = Numbers(v, 2);
    if (n < 1 || !Finite(v[0])) return;
    Flush();
    const double centreX = penX, centreY = penY;
    double ux, uy;
    ToUser(penX, penY, ux, uy);
    double fx, fy;
    // The pen goes out to the circle, draws it and comes back to the centre, up or down as it was.
    ArcPoints(ux, uy, v[0], 0.0, 360.0, n >= 2 ? v[1] : 0.0, n >= 2, &fx, &fy, true);
    Flush();
    penX = crX = centreX;
    penY = crY = centreY;
    penPlaced = true;
}

void Interpreter::ChordTolerance()
{
    double v[1] = {0.0};
    const int n = Numbers(v, 1);
    chordByDeviation = n >= 1 && v[0] == 1.0;
}

void Interpreter::Rectangle(bool relativeCorner)
{
    double v[2] = {};
    if (Numbers(v, 2) < 2) return;
    double ux, uy;
    ToUser(penX, penY, ux, uy);
    const double x = relativeCorner ? ux + v[0] : v[0];
    const double y = relativeCorner ? uy + v[1] : v[1];
    const double xs[5] = {ux, x, x, ux, ux};
    const double ys[5] = {uy, uy, y, y, uy};
    const double keepX = penX, keepY = penY;
    EmitOutline(xs, ys, 5);
    penX = keepX;
    penY = keepY;
    penPlaced = true;
}

void Interpreter::Wedge()
{
    double v[4] = {};
    const int n = Numbers(v, 4);
    if (n < 3 || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) return;
    Flush();
    const double centreX = penX, centreY = penY;
    double ux, uy;
    ToUser(penX, penY, ux, uy);
    // Centre, out along the start angle, round the arc and back to the centre.
    const double sweep = std::clamp(v[2], -360.0, 360.0);
    const int pieces = ChordCount(sweep, v[0], n >= 4 ? v[3] : 0.0, n >= 4);
    current.AddPoint(Round(centreX), Round(centreY));
    for (int i = 0; i <= pieces; ++i) {
        const double a = Radians(v[1] + sweep * i / pieces);
        double x, y;
        ToPlotter(ux + v[0] * std::cos(a), uy + v[0] * std::sin(a), x, y);
        if (Finite(x) && Finite(y)) current.AddPoint(Round(x), Round(y));
    }
    current.AddPoint(Round(centreX), Round(centreY));
    const bool keep = polygonMode;
    polygonMode = false;
    Flush();
    polygonMode = keep;
    penX = crX = centreX;
    penY = crY = centreY;
    penPlaced = true;
}

void Interpreter::Polygon()
{
    double v[1] = {0.0};
    Numbers(v, 1);
    // Polygons are drawn as their outlines: each subpolygon closes when it ends.
    if (v[0] == 0.0) {
        Flush();
        polygonMode = true;
    } else {
        Flush();
        if (v[0] == 2.0) polygonMode = false;
    }
}

void Interpreter::LineType()
{
    Flush();
    double v[3] = {};
    const int n = Numbers(v, 3);
    lineType = n >= 1 && Finite(v[0]) ? static_cast<int>(std::clamp(v[0], -1000.0, 1000.0)) : kSolid;
}

void Interpreter::SymbolMode()
{
    // SM c sets a symbol for the vertices (not drawn here), SM; clears it.
    if (p < end && *p != ';' && *p != kEsc && static_cast<unsigned char>(*p) > ' ') ++p;
    EndParameters();
}

// ---- Labels -------------------------------------------------------------------------------------

void Interpreter::Terminator()
{
    // DT t[,mode]; a bare DT; brings back ETX.
    if (p >= end) return;
    if (*p == ';') {
        ++p;
        labelTerminator = 3;
        return;
    }
    labelTerminator = *p++;
    if (p < end && *p == ',') {
        double mode;
        ++p;
        Number(mode);
    }
    if (p < end && *p == ';') ++p;
}

void Interpreter::CharacterSize(bool relativeSize)
{
    double v[2] = {};
    const int n = Numbers(v, 2);
    if (n < 2 || !Finite(v[0]) || !Finite(v[1])) {
        sizeMode = 0;
        return;
    }
    sizeMode = relativeSize ? 2 : 1;
    sizeW = v[0];
    sizeH = v[1];
}

void Interpreter::Direction(bool relativeDirection)
{
    double v[2] = {};
    const int n = Numbers(v, 2);
    directionRelative = relativeDirection && n >= 2;
    if (n >= 2 && Finite(v[0]) && Finite(v[1]) && (v[0] != 0.0 || v[1] != 0.0)) {
        runX = v[0];
        runY = v[1];
    } else {
        runX = 1.0;
        runY = 0.0;
        directionRelative = false;
    }
}

void Interpreter::LabelOrigin()
{
    double v[1] = {1.0};
    const int n = Numbers(v, 1);
    const int position = n >= 1 && Finite(v[0]) ? static_cast<int>(v[0]) : 1;
    labelOrigin =
        (position >= 1 && position <= 9) || (position >= 11 && position <= 19) || position == 21 ? position : 1;
}

double Interpreter::LabelAngle() const
{
    if (directionRelative)
        return DirectionAngle(0.0f, 0.0f, static_cast<float>(runX * (p2x - p1x)),
                              static_cast<float>(runY * (p2y - p1y)), true);
    return DirectionAngle(0.0f, 0.0f, static_cast<float>(runX), static_cast<float>(runY), true);
}

double Interpreter::LabelWidth() const
{
    if (sizeMode == 1) return sizeW / 2.54 * context.resolution;
    if (sizeMode == 2) return sizeW / 100.0 * std::fabs(p2x - p1x);
    return kDefaultLabelHeight * kWidthPerHeight;
}

void Interpreter::CharacterPlot()
{
    double v[2] = {};
    const int n = Numbers(v, 2);
    const double height = sizeMode == 1   ? sizeH / 2.54 * context.resolution
                          : sizeMode == 2 ? sizeH / 100.0 * std::fabs(p2y - p1y)
                                          : kDefaultLabelHeight;
    double along, across;
    if (n >= 2) {
        along = v[0] * 1.5 * LabelWidth();
        across = v[1] * 2.0 * height;
    } else {
        // CP; alone: a carriage return and a line feed.
        const double a = Radians(LabelAngle());
        const double back = (penX - crX) * std::cos(a) + (penY - crY) * std::sin(a);
        along = -back;
        across = -2.0 * height;
    }
    Flush();
    const double a = Radians(LabelAngle());
    penX += along * std::cos(a) - across * std::sin(a);
    penY += along * std::sin(a) + across * std::cos(a);
    penPlaced = true;
}

void Interpreter::Label()
{
    // A ";" ends a label too, as in the classic reading: files that end labels so would
    // otherwise run into their next commands.
    std::string text;
    while (p < end && *p != labelTerminator && *p != ';') text.push_back(*p++);
    if (p < end) ++p;
    Flush();
    text = vellum::ToFontCodes(text);

    const double height = sizeMode == 1   ? sizeH / 2.54 * context.resolution
                          : sizeMode == 2 ? sizeH / 100.0 * std::fabs(p2y - p1y)
                                          : kDefaultLabelHeight;
    const double width = LabelWidth();
    const double widthFactor = sizeMode == 0 || height <= 0.0 ? 1.0 : width / (height * kWidthPerHeight);
    const double angle = LabelAngle();
    const double a = Radians(angle);
    const double c = std::cos(a), s = std::sin(a);
    const double cell = 1.5 * width, lineStep = 2.0 * height;
    const int position = labelOrigin > 10 ? labelOrigin - 10 : labelOrigin;
    const int column = (std::min(position, 9) - 1) / 3; // 0 left, 1 centre, 2 right
    const int row = (std::min(position, 9) - 1) % 3;    // 0 bottom, 1 middle, 2 top

    // Label frame: along the direction from the carriage-return point.
    double lx = (penX - crX) * c + (penY - crY) * s;
    double ly = -(penX - crX) * s + (penY - crY) * c;
    const double startX = penX, startY = penY;

    const auto advanceOf = [&](const std::string& run) {
        if (context.font && context.font->IsLoaded())
            return vellum::TextAdvance(*context.font, run, static_cast<float>(height)) * widthFactor;
        return static_cast<double>(run.size()) * cell;
    };
    const auto lineLength = [&](size_t from) {
        double length = 0.0;
        std::string run;
        for (size_t i = from; i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i) run.push_back(text[i]);
        length = advanceOf(run);
        return length;
    };

    double lineShift = -column * 0.5 * lineLength(0);
    const double rise = -row * 0.5 * height;
    std::string run;
    const auto flushRun = [&]() {
        if (run.empty()) return;
        vellum::TextPlacement at;
        const double x = lx + lineShift, y = ly + rise;
        at.x = crX + x * c - y * s;
        at.y = crY + x * s + y * c;
        at.height = height;
        at.angleDegrees = angle;
        at.widthFactor = widthFactor;
        vellum::AppendText(context.font, run, at, strokesOut);
        lx += advanceOf(run);
        run.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            flushRun();
            lx = 0.0;
            lineShift = -column * 0.5 * lineLength(i + 1);
        } else if (ch == '\n') {
            flushRun();
            ly -= lineStep;
        } else if (ch == '\b') {
            flushRun();
            lx -= cell;
        } else if (static_cast<unsigned char>(ch) < ' ') {
            continue;
        } else {
            run.push_back(ch);
        }
    }
    flushRun();
    for (const CPolyline& line : strokesOut.Polylines()) Emit(line);
    strokesOut.Clear();

    // After a label drawn from its left end the pen stands where the next character would go;
    // after a centred or right-aligned one it comes back to where the label began.
    if (column == 0) {
        penX = crX + lx * c - ly * s;
        penY = crY + lx * s + ly * c;
    } else {
        penX = startX;
        penY = startY;
    }
    penPlaced = true;
}

} // namespace

namespace vellum {

CHPGL2Extended::CHPGL2Extended(CPolylineArray* targetDrawing, const ReadContext& readContext)
    : target(targetDrawing), context(readContext)
{}

bool CHPGL2Extended::Read(const std::string& path)
{
    FileBuffer file;
    if (!file.Read(path)) return false;
    ReadText(file.Data(), file.Size());
    return true;
}

void CHPGL2Extended::ReadText(const char* text, size_t size)
{
    const void* zero = std::memchr(text, 0, size);
    const char* end = zero ? static_cast<const char*>(zero) : text + size;
    Interpreter(*target, context, text, end).Run();
}

} // namespace vellum
