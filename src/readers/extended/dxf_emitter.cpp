/*
 * Turns collected DXF entities into polylines in the drawing's whole units. DrawModel takes one
 * model-space entity, whether handed over during the read or kept in the drawing, and settles the
 * file's unit at the first one. Draw then picks the steps for its kind, and inserts and dimensions
 * lead back into Draw through their block with a deeper placement. Curves are flattened in the
 * entity's own coordinates, and Add places, converts and charges the resulting points. One budget
 * runs through the whole drawing, so nested blocks and arrays draw on the same allowance as plain
 * lines.
 */
#include "readers/extended/dxf_emitter.h"

#include "model/units.h"
#include "readers/extended/text_strokes.h"
#include "readers/read_limits.h"
#include "readers/shx.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

// Measured on the finished drawing, so Tolerance converts it into the entity's own coordinates
// before a curve is flattened.
constexpr double kToleranceMm = 0.1;

// Millimetres per drawing unit of $INSUNITS; no unit (0) and unknown codes count as millimetres.
double MillimetresPerUnit(int insunits)
{
    switch (insunits) {
    case 1: return 25.4;
    case 2: return 304.8;
    case 3: return 1609344.0;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 7: return 1000000.0;
    case 8: return 25.4e-6;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 11: return 1e-7;
    case 12: return 1e-6;
    case 13: return 1e-3;
    case 14: return 100.0;
    case 15: return 10000.0;
    case 16: return 100000.0;
    case 17: return 1e12;
    case 18: return 1.495978707e14;
    case 19: return 9.4607304725808e18;
    case 20: return 3.0856776e19;
    default: return 1.0;
    }
}

} // namespace

DxfEmitter::DxfEmitter(const DxfDrawing& collected, const ReadContext& readContext, CPolylineArray& drawing,
                       PointBudget& points)
    : data(collected), context(readContext), target(drawing), budget(points)
{}

void DxfEmitter::DrawModel(const DxfEntity& e)
{
    // The unit is fixed by the first entity and kept, so everything drawn shares one scale even
    // when the header's unit turns up later; StreamHolds detects that case.
    if (!started) millimetres = FileMillimetres();
    started = true;
    garmentMet = garmentMet || data.garment.Recognised();
    Draw(e, Affine{}, 0);
}

void DxfEmitter::DrawKept()
{
    // Goes through DrawModel so that entities kept after some were already streamed use the unit
    // chosen for those.
    for (const DxfEntity& e : data.model) DrawModel(e);
}

bool DxfEmitter::StreamHolds() const
{
    // False once entities were drawn on an assumption the rest of the file overturned. Drawn with
    // code 0 at 1.0 mm and then meeting $INSUNITS 1 compares 1.0 with 25.4 and fails, as does a
    // garment pattern recognised at any time.
    return !started || (!garmentMet && !data.garment.Recognised() && millimetres == MillimetresPerUnit(data.insunits));
}

double DxfEmitter::FileMillimetres() const
{
    // The pattern's own annotation counts only where the header names no unit; a header unit wins
    // over it.
    return data.garment.Recognised() && data.insunits == 0 ? data.garment.AnnotatedMillimetresPerUnit()
                                                           : MillimetresPerUnit(data.insunits);
}

int32_t DxfEmitter::Units(double v) const
{
    // The product is taken in float on purpose to be kept: double arithmetic could send a value
    // near a half to the other whole unit. 0.03937008 is inches per millimetre, so 25.4 mm at
    // resolution 1000 gives 1000.
    const float mm = static_cast<float>(v * millimetres);
    return RoundToUnit(static_cast<double>(mm * static_cast<float>(context.resolution) * 0.03937008f));
}

double DxfEmitter::UnitsPerFileUnit() const { return millimetres * context.resolution / 25.4; }

void DxfEmitter::Add(CPolyline& line, const Affine& m, double x, double y)
{
    // Charged before the point is added, so the line does not grow ahead of the budget.
    budget.Spend(1);
    const Vec w = m.Apply({x, y});
    line.AddPoint(Units(w.x), Units(w.y));
}

CPolyline& DxfEmitter::Start()
{
    // One scratch line serves all shapes, so a shape must be finished before the next Start clears
    // its points.
    scratch.Clear();
    return scratch;
}

void DxfEmitter::Finish() { target.Add(scratch); }

double DxfEmitter::Tolerance(const Affine& m) const
{
    // The floor keeps a placement that collapses to nothing from dividing by zero. In an inch
    // file, an insert scaled by 2 gives 0.1 / 50.8, about 0.002 file units.
    const double scale = std::max(1e-12, m.Scale() * millimetres);
    return kToleranceMm / scale;
}

void DxfEmitter::Draw(const DxfEntity& e, const Affine& parent, int depth)
{
    // Entities that are not drawn are charged too, since walking past them in a repeated block
    // also takes time; LeastCost counts them the same way.
    budget.Spend(1);
    if (!Drawn(e)) return;
    // Object coordinates become world coordinates first, and only then does the placement of the
    // surrounding block apply.
    const Affine m = parent.Then(e.ocs);
    switch (e.kind) {
    case DxfEntity::Path: {
        CPolyline& points = Start();
        FlattenBulgePath(e.vertices, e.closed, Tolerance(m), [&](double x, double y) { Add(points, m, x, y); });
        Finish();
        break;
    }
    case DxfEntity::Arc: {
        CPolyline& points = Start();
        // Arcs run counter-clockwise, so an end before the start passes through zero: 350 to 10
        // gives -340, then 20. Equal angles become a whole circle.
        double sweep = e.end - e.start;
        while (sweep <= 0.0) sweep += 360.0;
        if (e.end - e.start == 360.0) sweep = 360.0;
        FlattenArc(e.cx, e.cy, e.radius, e.start * M_PI / 180.0, sweep * M_PI / 180.0, Tolerance(m),
                   [&](double x, double y) { Add(points, m, x, y); });
        Finish();
        break;
    }
    case DxfEntity::Ellipse: {
        CPolyline& points = Start();
        // The sign of the ratio carries the side of the minor axis. The parameters are radians
        // already, unlike an arc's degrees.
        FlattenEllipse({e.cx, e.cy}, {e.mx, e.my}, e.ratio * e.minorSign, e.start, e.end, Tolerance(m),
                       [&](double x, double y) { Add(points, m, x, y); });
        Finish();
        break;
    }
    case DxfEntity::Spline: {
        CPolyline& points = Start();
        const auto add = [&](double x, double y) { Add(points, m, x, y); };
        const uint64_t work = FlatteningWork(e);
        // Only splines inside blocks go through the cache, since inserts may repeat them. The
        // cache goes by the entity's address, and a streamed model-space entity is let go after
        // drawing, so the next one may sit at the same address and would get the wrong points.
        if (depth == 0)
            FlattenSpline(e.degree, e.knots, e.control, e.weights, e.fit, e.closed, Tolerance(m),
                          [&](double x, double y) {
                              budget.Spend(work);
                              add(x, y);
                          });
        else
            for (const Vec& p : Flattened(e, Tolerance(m))) add(p.x, p.y);
        Finish();
        break;
    }
    case DxfEntity::Text: DrawText(e, m); break;
    case DxfEntity::MText: DrawMText(e, m); break;
    case DxfEntity::Insert: DrawInsert(e, m, depth); break;
    case DxfEntity::Dimension: {
        const auto found = data.blocks.find(e.name);
        // The dimension's picture is its block, already in the coordinates around it, so no
        // insertion point or base point is applied.
        if (found != data.blocks.end()) DrawBlock(found->second, m, depth);
        break;
    }
    case DxfEntity::Point: DrawGarmentPoint(e, m); break;
    }
}

bool DxfEmitter::Drawn(const DxfEntity& e) const
{
    const GarmentPattern& garment = data.garment;
    // Point entities are kept as notches and drill holes, which mean something only in a garment
    // pattern; there the layer's role and the chosen size decide.
    if (!garment.Recognised()) return e.kind != DxfEntity::Point;
    return GarmentRoleDrawn(e.role) && garment.DrawsInsert(e.insert, context.garmentSize);
}

void DxfEmitter::DrawGarmentPoint(const DxfEntity& e, const Affine& m)
{
    const Vec at = m.Apply({e.x, e.y});
    std::vector<std::vector<Vec>> strokes;
    if (e.role == GarmentRole::DrillHole) {
        strokes = DrillCross(at, millimetres);
    } else {
        const double a = e.angle * M_PI / 180.0;
        strokes.push_back(NotchTick(at, m.Linear({std::cos(a), std::sin(a)}), millimetres));
    }
    for (const std::vector<Vec>& stroke : strokes) {
        CPolyline& line = Start();
        // The strokes start from the point already placed by m, so they are added with the
        // identity; m again would move them twice.
        for (const Vec& p : stroke) Add(line, Affine{}, p.x, p.y);
        Finish();
    }
}

uint64_t DxfEmitter::FlatteningWork(const DxfEntity& e)
{
    // An extra charge per point that grows with the square of the degree: 0 up to degree 7, 4 at
    // degree 16, 15 at the cap of 31.
    const uint64_t d = static_cast<uint64_t>(std::clamp(e.degree, 1, 31));
    return d * d / 64;
}

const std::vector<Vec>& DxfEmitter::Flattened(const DxfEntity& e, double tolerance)
{
    FlatSpline& flat = flatSplines[&e];
    // One result is kept per spline, for its latest tolerance. Copies at the same scale reuse it,
    // and another scale flattens it anew.
    if (flat.made && flat.tolerance == tolerance) return flat.points;
    flat.points.clear();
    const uint64_t work = FlatteningWork(e);
    FlattenSpline(e.degree, e.knots, e.control, e.weights, e.fit, e.closed, tolerance, [&](double x, double y) {
        budget.Spend(work);
        budget.Check(flat.points.size() + 1);
        flat.points.push_back({x, y});
    });
    flat.made = true;
    flat.tolerance = tolerance;
    return flat.points;
}

void DxfEmitter::DrawBlock(const DxfBlock& block, const Affine& m, int depth)
{
    // Only the blocks now being drawn are in active, so a block may appear many times side by side
    // but not inside itself.
    if (std::find(active.begin(), active.end(), &block) != active.end()) return; // a cycle
    if (depth >= kMaxNesting) throw ReadRefused(TooDeep());
    active.push_back(&block);
    for (const DxfEntity& inner : block.entities) Draw(inner, m, depth + 1);
    active.pop_back();
}

void DxfEmitter::DrawInsert(const DxfEntity& e, const Affine& m, int depth)
{
    const auto found = data.blocks.find(e.name);
    if (found == data.blocks.end()) return;
    const DxfBlock& block = found->second;
    const double a = e.angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // An insert (an array, a tree of blocks) that would take more points than the drawing has
    // left is refused before any copy is drawn.
    const int cols = e.cols, rows = e.rows;
    const uint64_t copies = static_cast<uint64_t>(cols) * static_cast<uint64_t>(rows);
    // Each copy costs 1 plus its contents. A 100 by 100 array of a block with one two-vertex line
    // needs at least 10000 * (1 + 3) = 40000.
    const uint64_t least = Times(copies, 1 + LeastCost(e.name, depth));
    if (least > budget.Left()) throw ReadRefused(TooLarge(least, Asked::kAtLeast));
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            budget.Spend(1);
            // Arrays step along the insert's own turned axes.
            const double ox = col * e.colSpacing, oy = row * e.rowSpacing;
            Affine place;
            place.a = c * e.sx;
            place.b = -s * e.sy;
            place.c = s * e.sx;
            place.d = c * e.sy;
            // The spacing is turned but not scaled: at 90 degrees, the second column at spacing 10
            // lies 10 up in y, whatever sx is.
            place.e = e.x + c * ox - s * oy;
            place.f = e.y + s * ox + c * oy;
            Affine base;
            base.e = -block.baseX;
            base.f = -block.baseY;
            // Read from the right: the base point moves to the origin, then the copy is scaled,
            // turned and put in place, then m applies.
            DrawBlock(block, m.Then(place).Then(base), depth);
        }
    }
}

uint64_t DxfEmitter::Times(uint64_t a, uint64_t b)
{
    // The division tests for the limit before multiplying, so the product cannot wrap. With a
    // limit of 100, 30 times 4 is caught because 4 > 100 / 30 = 3.
    return a != 0 && b > kMostCost / a ? kMostCost : std::min(a * b, kMostCost);
}

uint64_t DxfEmitter::LeastCost(const std::string& name, int depth)
{
    // Without remembered costs, a chain of blocks that each insert the previous one twice would
    // double the work at every level.
    const auto known = leastCosts.find(name);
    if (known != leastCosts.end()) return known->second;
    const auto found = data.blocks.find(name);
    if (found == data.blocks.end() || depth >= kMaxNesting) return 0;
    if (std::find(costing.begin(), costing.end(), name) != costing.end()) return 0;
    costing.push_back(name);
    uint64_t cost = 0;
    for (const DxfEntity& inner : found->second.entities) {
        // Follows the charges of Draw. Curves and text count just this 1, as their points are
        // unknown until they are made, which is why the result is a least cost.
        cost += 1;
        if (!Drawn(inner)) continue;
        if (inner.kind == DxfEntity::Path)
            cost += inner.vertices.size();
        else if (inner.kind == DxfEntity::Insert && data.blocks.count(inner.name) != 0)
            cost += Times(static_cast<uint64_t>(inner.cols) * static_cast<uint64_t>(inner.rows),
                          1 + LeastCost(inner.name, depth + 1));
        else if (inner.kind == DxfEntity::Dimension)
            cost += LeastCost(inner.name, depth + 1);
        cost = std::min(cost, kMostCost);
    }
    costing.pop_back();
    leastCosts[name] = cost;
    return cost;
}

void DxfEmitter::PlaceText(const std::string& text, double x, double y, double height, double angleDeg,
                           double widthFactor, double oblique, bool backwards, bool upsideDown, const Affine& m)
{
    // Written as a negation so that a height that is not a number is turned away too.
    if (text.empty() || !(height > 0.0) || !context.font) return;
    const double a = angleDeg * M_PI / 180.0;
    const Vec origin = m.Apply({x, y});
    // The text's two axes are sent through the placement, and their lengths give the stretch each
    // way: an insert with sx 2 and sy 1 doubles the width factor of level text and leaves its
    // height.
    const Vec along = m.Linear({std::cos(a), std::sin(a)});
    const Vec up = m.Linear({-std::sin(a), std::cos(a)});
    const double alongLength = std::hypot(along.x, along.y), upLength = std::hypot(up.x, up.y);
    if (!(alongLength > 0.0) || !(upLength > 0.0)) return;
    const double k = UnitsPerFileUnit();
    TextPlacement at;
    at.angleDegrees = std::atan2(along.y, along.x) * 180.0 / M_PI;
    at.height = height * upLength * k;
    at.widthFactor = widthFactor * alongLength / upLength;
    at.shear = std::tan(oblique * M_PI / 180.0);
    // For level text in an insert with sy -1, the cross product of the axes is negative and
    // mirrorY is set; text that is itself upside down cancels it.
    at.mirrorX = backwards;
    // A mirroring transform turns the text over.
    at.mirrorY = upsideDown != (along.x * up.y - along.y * up.x < 0.0);
    at.x = Units(origin.x);
    at.y = Units(origin.y);
    // The width factor has been through square roots and a division, so it is compared with a
    // margin.
    const bool plain = std::fabs(at.widthFactor - 1.0) < 1e-6 && at.shear == 0.0 && !at.mirrorX && !at.mirrorY;
    if (plain) {
        // As the classic reading does: height in whole units; angle as the file gives it.
        at.height = RoundToUnit(at.height);
        // The angle from atan2 lies within 180 degrees either way, so 270 would come back as -90;
        // without a placement the file's value is used.
        if (m.IsIdentity()) at.angleDegrees = static_cast<float>(angleDeg);
    }
    const size_t before = target.Polylines().size();
    AppendText(context.font, text, at, target);
    // The strokes are charged after they are added, since their number is known only then.
    for (size_t i = before; i < target.Polylines().size(); ++i)
        budget.Spend(1 + static_cast<uint64_t>(target.Polylines()[i].GetCount()));
}

double DxfEmitter::Advance(const std::string& text, double height) const
{
    // A missing font measures 0, which keeps DrawMText from wrapping and so from using the font
    // there.
    if (!context.font || !context.font->IsLoaded()) return 0.0;
    return TextAdvance(*context.font, text, kAdvanceHeight) / kAdvanceHeight * height;
}

void DxfEmitter::DrawText(const DxfEntity& e, const Affine& m)
{
    double x = e.x, y = e.y, height = e.height > 0.0 ? e.height : 5.0 / millimetres;
    double angle = e.angle, widthFactor = e.widthFactor;
    const double advance = Advance(e.text, height) * widthFactor;
    // With any justification the second point is the anchor; otherwise the first point is the left
    // end of the baseline.
    if (e.hAlign != 0 || e.vAlign != 0) {
        const double a = angle * M_PI / 180.0;
        double along = 0.0, up = 0.0;
        x = e.ax;
        y = e.ay;
        if (e.hAlign == 3 || e.hAlign == 5) {
            // Aligned and fit: the text runs from the first point to the second; aligned keeps
            // its proportions, fit keeps its height.
            const double dx = e.ax - e.x, dy = e.ay - e.y, length = std::hypot(dx, dy);
            x = e.x;
            y = e.y;
            // The advance already includes the width factor. An advance of 20 over a distance of
            // 30 multiplies the height (aligned) or the width factor (fit) by 1.5.
            if (length > 0.0 && advance > 0.0) {
                angle = std::atan2(dy, dx) * 180.0 / M_PI;
                if (e.hAlign == 3)
                    height *= length / advance;
                else
                    widthFactor *= length / advance;
            }
        } else {
            if (e.hAlign == 1 || e.hAlign == 4)
                along = -advance / 2.0;
            else if (e.hAlign == 2)
                along = -advance;
            if (e.hAlign == 4 || e.vAlign == 2)
                up = -height / 2.0;
            else if (e.vAlign == 3)
                up = -height;
            // The shift is along the text's own axes, so it is turned with it: centred text of
            // advance 20 at 90 degrees moves 10 down in y.
            x += along * std::cos(a) - up * std::sin(a);
            y += along * std::sin(a) + up * std::cos(a);
        }
    }
    PlaceText(e.text, x, y, height, angle, widthFactor, e.oblique, (e.generation & 2) != 0, (e.generation & 4) != 0, m);
}

void DxfEmitter::DrawMText(const DxfEntity& e, const Affine& m)
{
    const double height = e.height > 0.0 ? e.height : 2.5 / millimetres;
    // Paragraphs, each wrapped at the reference width when there is one.
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t nl = e.text.find('\n', from);
        const std::string paragraph = e.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (e.width > 0.0 && Advance(paragraph, height) > e.width) {
            // Word by word, each measured on from the line so far, so that a long paragraph
            // costs its length and not its length squared.
            std::string line;
            TextAdvancer lineAdvance(*context.font, kAdvanceHeight);
            size_t w = 0;
            while (w <= paragraph.size()) {
                const size_t blank = paragraph.find(' ', w);
                const std::string word =
                    paragraph.substr(w, blank == std::string::npos ? std::string::npos : blank - w);
                // Tried on a copy, so a word that does not fit leaves the measure of the line as
                // it was.
                TextAdvancer tried = lineAdvance;
                tried.Add(line.empty() ? word : " " + word);
                // The first word of a line stays even when it is wider than the width, as breaking
                // before it would not help.
                if (!line.empty() && static_cast<double>(tried.Advance()) / kAdvanceHeight * height > e.width) {
                    lines.push_back(line);
                    line = word;
                    lineAdvance = TextAdvancer(*context.font, kAdvanceHeight);
                    lineAdvance.Add(word);
                } else {
                    line += line.empty() ? word : " " + word;
                    lineAdvance = tried;
                }
                if (blank == std::string::npos) break;
                w = blank + 1;
            }
            lines.push_back(line);
        } else {
            // An empty paragraph is kept too: it draws nothing but takes up a line's pitch.
            lines.push_back(paragraph);
        }
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    const double pitch = height * 5.0 / 3.0 * e.lineSpacing;
    // Values outside 1 to 9 count as top left. 6 gives column 2 and row 1, the middle of the right
    // side.
    const int attachment = e.hAlign >= 1 && e.hAlign <= 9 ? e.hAlign : 1;
    const int column = (attachment - 1) % 3; // 0 left, 1 centre, 2 right
    const int row = (attachment - 1) / 3;    // 0 top, 1 middle, 2 bottom
    // From the top of the first line to the last baseline. Three lines of height 3 at pitch 5 make
    // 13; in the middle row the first baseline is at 3.5 and the last at -6.5, so the text reaches
    // 6.5 both ways.
    const double total = height + pitch * (static_cast<double>(lines.size()) - 1.0);
    double firstBaseline = -height;
    if (row == 1)
        firstBaseline = total / 2.0 - height;
    else if (row == 2)
        firstBaseline = total - height;
    const double a = e.angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line is shifted by its own length: not at all, by half or by the whole for columns
        // 0, 1 and 2.
        const double along = -column * 0.5 * Advance(lines[i], height);
        const double up = firstBaseline - pitch * static_cast<double>(i);
        PlaceText(lines[i], e.x + along * c - up * s, e.y + along * s + up * c, height, e.angle, 1.0, 0.0, false, false,
                  m);
    }
}
} // namespace vellum
