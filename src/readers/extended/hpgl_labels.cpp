/*
 * Keeps the text settings of a plot and turns a label into placed strokes. The setters store their
 * parameters unconverted; Width, Height and AngleDegrees work them out against the current scaling
 * at each use, so a later move of P1 or P2 changes relative sizes and directions too. Draw and
 * CharacterPlot share those three and the same cell of 1.5 widths by 2 heights. Both leave this
 * object unchanged and return the new pen position, which the caller has to keep.
 */
#include "readers/extended/hpgl_labels.h"

#include "readers/extended/hpgl_scaling.h"
#include "readers/extended/text_strokes.h"
#include "readers/read_limits.h"
#include "readers/shx.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

constexpr double kDefaultLabelHeight = 200.0;
// The width the default character size of the language has against its height.
constexpr double kWidthPerHeight = 0.19 / 0.27;

double Radians(double degrees) { return degrees * M_PI / 180.0; }

} // namespace

// The scaling is held by reference and has to outlive this object.
HpglLabels::HpglLabels(const HpglScaling& pageScaling, const ReadContext& context)
    : scaling(pageScaling), font(context.font), resolution(context.resolution)
{}

void HpglLabels::Reset()
{
    terminator = 3;
    runX = 1.0;
    runY = 0.0;
    directionRelative = false;
    sizeMode = 0;
    labelOrigin = 1;
}

void HpglLabels::Size(const double* v, int n, bool relativeSize)
{
    if (n < 2 || !std::isfinite(v[0]) || !std::isfinite(v[1])) {
        sizeMode = 0;
        return;
    }
    sizeMode = relativeSize ? 2 : 1;
    sizeW = v[0];
    sizeH = v[1];
}

void HpglLabels::Direction(const double* v, int n, bool relativeDirection)
{
    directionRelative = relativeDirection && n >= 2;
    if (n >= 2 && std::isfinite(v[0]) && std::isfinite(v[1]) && (v[0] != 0.0 || v[1] != 0.0)) {
        runX = v[0];
        runY = v[1];
    } else {
        runX = 1.0;
        runY = 0.0;
        // Cleared along with the default run, which would otherwise be multiplied by SpanX: with
        // P2 left of P1 the text would turn round by 180 degrees.
        directionRelative = false;
    }
}

void HpglLabels::Origin(const double* v, int n)
{
    const int position = n >= 1 && std::isfinite(v[0]) ? static_cast<int>(v[0]) : 1;
    labelOrigin =
        (position >= 1 && position <= 9) || (position >= 11 && position <= 19) || position == 21 ? position : 1;
}

double HpglLabels::AngleDegrees() const
{
    // A relative run is stretched by the P1 to P2 box: 1, 1 over a span of 10000 by 7200 points
    // along 10000, 7200, about 35.8 degrees and not 45.
    if (directionRelative)
        return DirectionAngle(0.0f, 0.0f, static_cast<float>(runX * scaling.SpanX()),
                              static_cast<float>(runY * scaling.SpanY()), true);
    return DirectionAngle(0.0f, 0.0f, static_cast<float>(runX), static_cast<float>(runY), true);
}

double HpglLabels::Width() const
{
    if (sizeMode == 1) return sizeW / 2.54 * resolution;
    // The absolute span keeps the sign of the size as given when P2 lies left of P1.
    if (sizeMode == 2) return sizeW / 100.0 * std::fabs(scaling.SpanX());
    return kDefaultLabelHeight * kWidthPerHeight;
}

double HpglLabels::Height() const
{
    if (sizeMode == 1) return sizeH / 2.54 * resolution;
    if (sizeMode == 2) return sizeH / 100.0 * std::fabs(scaling.SpanY());
    return kDefaultLabelHeight;
}

LabelPoint HpglLabels::CharacterPlot(const double* v, int n, LabelPoint pen, LabelPoint cr) const
{
    const double height = Height();
    const double a = Radians(AngleDegrees());
    double along, across;
    if (n >= 2) {
        along = v[0] * 1.5 * Width();
        across = v[1] * 2.0 * height;
    } else {
        // CP; alone: a carriage return and a line feed.
        const double back = (pen.x - cr.x) * std::cos(a) + (pen.y - cr.y) * std::sin(a);
        // Only the distance along the text is taken back, so lines already stepped down stay. At
        // angle 0, height 200, carriage return 100, 500 and pen 400, 300, the pen goes to 100,
        // -100.
        along = -back;
        across = -2.0 * height;
    }
    // The move is summed before it is added to the pen.
    return {pen.x + (along * std::cos(a) - across * std::sin(a)), pen.y + (along * std::sin(a) + across * std::cos(a))};
}

LabelPoint HpglLabels::Draw(const std::string& text, LabelPoint pen, LabelPoint cr, const PointBudget& budget,
                            CPolylineArray& strokes) const
{
    const double height = Height();
    const double width = Width();
    // The stretch against the width that goes with the height: 200 by 200 gives about 1.42. A
    // height of zero or less cannot be divided by and takes 1.
    const double widthFactor = sizeMode == 0 || height <= 0.0 ? 1.0 : width / (height * kWidthPerHeight);
    const double angle = AngleDegrees();
    const double a = Radians(angle);
    const double c = std::cos(a), s = std::sin(a);
    const double cell = 1.5 * width, lineStep = 2.0 * height;
    const int position = labelOrigin > 10 ? labelOrigin - 10 : labelOrigin;
    const int column = (std::min(position, 9) - 1) / 3; // 0 left, 1 centre, 2 right
    const int row = (std::min(position, 9) - 1) % 3;    // 0 bottom, 1 middle, 2 top

    // Label frame: along the direction from the carriage-return point.
    double lx = (pen.x - cr.x) * c + (pen.y - cr.y) * s;
    double ly = -(pen.x - cr.x) * s + (pen.y - cr.y) * c;

    const auto advanceOf = [&](const std::string& run) {
        if (font && font->IsLoaded()) return TextAdvance(*font, run, static_cast<float>(height)) * widthFactor;
        return static_cast<double>(run.size()) * cell;
    };
    const auto lineLength = [&](size_t from) {
        std::string run;
        for (size_t i = from; i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i) run.push_back(text[i]);
        return advanceOf(run);
    };

    // Half a line length per column: a line of 300 shifts by 0, -150 or -300. It stays out of lx,
    // so advances and carriage returns work on the unshifted position.
    double lineShift = -column * 0.5 * lineLength(0);
    const double rise = -row * 0.5 * height;
    std::string run;
    uint64_t labelPoints = 0;
    const auto flushRun = [&]() {
        if (run.empty()) return;
        TextPlacement at;
        const double x = lx + lineShift, y = ly + rise;
        at.x = cr.x + x * c - y * s;
        at.y = cr.y + x * s + y * c;
        at.height = height;
        at.angleDegrees = angle;
        at.widthFactor = widthFactor;
        const size_t before = strokes.Polylines().size();
        AppendText(font, run, at, strokes);
        // Counting starts behind the strokes already there; each polyline costs its points plus
        // one, so strokes of 2 and 5 points add 9.
        for (size_t i = before; i < strokes.Polylines().size(); ++i)
            labelPoints += 1 + static_cast<uint64_t>(strokes.Polylines()[i].GetCount());
        budget.Check(labelPoints); // the strokes are held until the label ends
        lx += advanceOf(run);
        run.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            // The pending run is placed from lx and ly, so it must be drawn before either changes.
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
            // Other control bytes vanish without splitting the run. The cast keeps bytes from 128
            // up, negative where char is signed, from being dropped here.
            continue;
        } else {
            run.push_back(ch);
        }
    }
    flushRun();

    // After a label drawn from its left end the pen stands where the next character would go;
    // after a centred or right-aligned one it comes back to where the label began.
    if (column == 0) return {cr.x + lx * c - ly * s, cr.y + lx * s + ly * c};
    return pen;
}

} // namespace vellum
