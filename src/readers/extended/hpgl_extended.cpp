#include "readers/extended/hpgl_extended.h"

#include "model/clip.h"
#include "model/units.h"
#include "readers/dashes.h"
#include "readers/extended/hpgl_labels.h"
#include "readers/extended/hpgl_scaling.h"
#include "readers/extended/hpgl_tokens.h"
#include "readers/extended/pe_decoder.h"
#include "readers/extended/text_strokes.h"
#include "readers/file_buffer.h"
#include "readers/read_limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using vellum::ClipRegion;
using vellum::HpglLabels;
using vellum::HpglScaling;
using vellum::HpglTokens;
using vellum::LabelPoint;
using vellum::Rect;

namespace {

constexpr int kSolid = 255;
constexpr double kDefaultChordAngle = 5.0;

inline int32_t Round(double v) { return vellum::RoundToUnit(v); }
inline double Radians(double degrees) { return degrees * M_PI / 180.0; }
inline bool Finite(double v) { return std::isfinite(v); }

// The drawing of the commands: the pen and the line it draws, arcs, figures, dashes, the window
// and the turn; the tokens, the scaling and the labels have roles of their own.
class Interpreter {
public:
    Interpreter(CPolylineArray& drawing, const ReadContext& readContext, const char* text, const char* textEnd)
        : target(drawing), context(readContext), tokens(text, textEnd), budget(static_cast<uint64_t>(textEnd - text)),
          labels(scaling, context)
    {
        Initialise(true);
    }

    void Run();

private:
    void Initialise(bool all);

    // Drawing
    void MoveTo(double x, double y, bool draw);
    void Flush();
    void Emit(const CPolyline& line);
    void Keep(CPolyline&& line);
    void EmitDashes(const CPolyline& line, float dashLength);
    void EmitOutline(const double* ux, const double* uy, int count);

    // Commands
    void Plot(bool setDown, bool down, int setMode);
    void Encoded();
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
    void Polygon();

    CPolylineArray& target;
    ReadContext context;
    HpglTokens tokens;
    vellum::PointBudget budget;
    HpglScaling scaling;
    HpglLabels labels;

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
    double crX = 0.0, crY = 0.0; // where a carriage return inside a label returns to

    // IW: the soft-clip window, in plotter units.
    bool window = false;
    Rect<float> windowRect;

    // Chords: by angle in degrees, or (CT1) by the largest deviation in current units.
    bool chordByDeviation = false;

    CPolylineArray strokesOut; // a label's strokes, held until it ends
};

void Interpreter::Initialise(bool all)
{
    // The line being drawn goes on after IN with the pen up, as in the classic reading, unless its
    // line type, window or turn is about to change.
    if (lineType != kSolid || window || (all && scaling.Rotation() != 0) || polygonMode) Flush();
    relative = false;
    lineType = kSolid;
    polygonMode = false;
    scaling.Reset(all);
    window = false;
    chordByDeviation = false;
    labels.Reset();
    if (all) penDown = false;
}

void Interpreter::Run()
{
    char a, b;
    while (tokens.NextMnemonic(a, b)) {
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
        case ('S' << 8) | 'M': tokens.SkipSymbol(); break; // the symbol is not drawn
        case ('P' << 8) | 'M': Polygon(); break;
        case ('I' << 8) | 'N':
            tokens.EndParameters();
            Initialise(true);
            break;
        case ('D' << 8) | 'F':
            tokens.EndParameters();
            Initialise(false);
            break;
        case ('B' << 8) | 'L':
        case ('W' << 8) | 'D': {
            // Texts for the plotter's buffer or display: read like a label, never drawn.
            tokens.TextUntil(labels.Terminator(), false);
            break;
        }
        default: tokens.EndParameters(); break;
        }
    }
    Flush();
}

// ---- Drawing ----------------------------------------------------------------------------------

void Interpreter::MoveTo(double x, double y, bool draw)
{
    if (!Finite(x) || !Finite(y)) return;
    if (draw) {
        if (current.GetCount() == 0 && penPlaced) current.AddPoint(Round(penX), Round(penY));
        current.AddPoint(Round(x), Round(y));
        budget.Check(static_cast<uint64_t>(current.GetCount()));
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
            Keep(scaling.Rotation() == 0 ? std::move(piece) : Turned(piece, scaling.Rotation()));
        return;
    }
    if (scaling.Rotation() == 0) {
        budget.Spend(1 + static_cast<uint64_t>(line.GetCount()));
        target.Add(line);
    } else {
        Keep(Turned(line, scaling.Rotation()));
    }
}

// Every polyline the drawing takes is paid for from the budget, a point and one for itself.
void Interpreter::Keep(CPolyline&& line)
{
    budget.Spend(1 + static_cast<uint64_t>(line.GetCount()));
    target.Add(std::move(line));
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
        scaling.ToPlotter(ux[i], uy[i], x, y);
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
    while (tokens.Number(x)) {
        if (!tokens.Number(y)) break;
        double tx, ty;
        if (relative) {
            tx = penX + scaling.StepX(x);
            ty = penY + scaling.StepY(y);
        } else {
            scaling.ToPlotter(x, y, tx, ty);
        }
        MoveTo(tx, ty, penDown);
    }
    tokens.EndParameters();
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
        scaling.ToPlotter(cux + radius * std::cos(a), cuy + radius * std::sin(a), x, y);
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
    const int n = tokens.Numbers(v, 4);
    if (n < 3) return;
    double ux, uy;
    scaling.ToUser(penX, penY, ux, uy);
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
    const int n = tokens.Numbers(v, 2);
    if (n < 1 || !Finite(v[0])) return;
    Flush();
    const double centreX = penX, centreY = penY;
    double ux, uy;
    scaling.ToUser(penX, penY, ux, uy);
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
    const int n = tokens.Numbers(v, 1);
    chordByDeviation = n >= 1 && v[0] == 1.0;
}

void Interpreter::Rectangle(bool relativeCorner)
{
    double v[2] = {};
    if (tokens.Numbers(v, 2) < 2) return;
    double ux, uy;
    scaling.ToUser(penX, penY, ux, uy);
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
    const int n = tokens.Numbers(v, 4);
    if (n < 3 || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) return;
    Flush();
    const double centreX = penX, centreY = penY;
    double ux, uy;
    scaling.ToUser(penX, penY, ux, uy);
    // Centre, out along the start angle, round the arc and back to the centre.
    const double sweep = std::clamp(v[2], -360.0, 360.0);
    const int pieces = ChordCount(sweep, v[0], n >= 4 ? v[3] : 0.0, n >= 4);
    current.AddPoint(Round(centreX), Round(centreY));
    for (int i = 0; i <= pieces; ++i) {
        const double a = Radians(v[1] + sweep * i / pieces);
        double x, y;
        scaling.ToPlotter(ux + v[0] * std::cos(a), uy + v[0] * std::sin(a), x, y);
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
    tokens.Numbers(v, 1);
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
    const int n = tokens.Numbers(v, 3);
    lineType = n >= 1 && Finite(v[0]) ? static_cast<int>(std::clamp(v[0], -1000.0, 1000.0)) : kSolid;
}

// ---- Scaling and window -----------------------------------------------------------------------

void Interpreter::InputP1P2(bool relativeToPage)
{
    double v[4] = {};
    const int n = tokens.Numbers(v, 4);
    scaling.InputP1P2(v, n, relativeToPage);
}

void Interpreter::Scale()
{
    double v[7] = {};
    const int n = tokens.Numbers(v, 7);
    scaling.Scale(v, n);
}

void Interpreter::Rotate()
{
    double v[1] = {0.0};
    tokens.Numbers(v, 1);
    Flush(); // the line so far is turned as it was drawn
    scaling.Rotate(v[0]);
}

void Interpreter::PageSize()
{
    double v[2] = {};
    const int n = tokens.Numbers(v, 2);
    scaling.PageSize(v, n);
}

void Interpreter::InputWindow()
{
    double v[4] = {};
    const int n = tokens.Numbers(v, 4);
    Flush();
    window = n >= 4;
    if (!window) return;
    double x1, y1, x2, y2;
    scaling.ToPlotter(v[0], v[1], x1, y1);
    scaling.ToPlotter(v[2], v[3], x2, y2);
    const int32_t left = Round(std::min(x1, x2)), bottom = Round(std::min(y1, y2));
    windowRect = ClipRegion(left, bottom, vellum::SaturateToUnit(static_cast<int64_t>(Round(std::max(x1, x2))) - left),
                            vellum::SaturateToUnit(static_cast<int64_t>(Round(std::max(y1, y2))) - bottom));
}

// ---- Encoded polylines --------------------------------------------------------------------------

void Interpreter::Encoded()
{
    vellum::EncodedPolylineDecoder decoder(tokens.Position(), tokens.End());
    vellum::EncodedMove move;
    while (decoder.Next(move)) {
        double tx, ty;
        if (move.absolute) {
            scaling.ToPlotter(move.x, move.y, tx, ty);
        } else {
            tx = penX + scaling.StepX(move.x);
            ty = penY + scaling.StepY(move.y);
        }
        penDown = !move.penUp;
        MoveTo(tx, ty, penDown);
    }
    tokens.ResumeAt(decoder.Position());
}

// ---- Labels -------------------------------------------------------------------------------------

void Interpreter::Terminator()
{
    char terminator;
    if (tokens.TerminatorParameter(terminator)) labels.SetTerminator(terminator);
}

void Interpreter::CharacterSize(bool relativeSize)
{
    double v[2] = {};
    const int n = tokens.Numbers(v, 2);
    labels.Size(v, n, relativeSize);
}

void Interpreter::Direction(bool relativeDirection)
{
    double v[2] = {};
    const int n = tokens.Numbers(v, 2);
    labels.Direction(v, n, relativeDirection);
}

void Interpreter::LabelOrigin()
{
    double v[1] = {1.0};
    const int n = tokens.Numbers(v, 1);
    labels.Origin(v, n);
}

void Interpreter::CharacterPlot()
{
    double v[2] = {};
    const int n = tokens.Numbers(v, 2);
    const LabelPoint to = labels.CharacterPlot(v, n, {penX, penY}, {crX, crY});
    Flush();
    penX = to.x;
    penY = to.y;
    penPlaced = true;
}

void Interpreter::Label()
{
    // A ";" ends a label too, as in the classic reading: files that end labels so would
    // otherwise run into their next commands.
    const std::string text = tokens.TextUntil(labels.Terminator(), true);
    Flush();
    const LabelPoint after = labels.Draw(vellum::ToFontCodes(text), {penX, penY}, {crX, crY}, budget, strokesOut);
    for (const CPolyline& line : strokesOut.Polylines()) Emit(line);
    strokesOut.Clear();
    penX = after.x;
    penY = after.y;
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
    return ReadText(file.Data(), file.Size());
}

bool CHPGL2Extended::ReadText(const char* text, size_t size)
{
    const void* zero = std::memchr(text, 0, size);
    const char* end = zero ? static_cast<const char*>(zero) : text + size;
    try {
        Interpreter(*target, context, text, end).Run();
    } catch (const ReadRefused& refused) {
        target->Clear();
        if (context.refusal) *context.refusal = refused.refusal;
        return false;
    }
    return true;
}

} // namespace vellum
