#include "output/travel_order.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vellum {
namespace {

// Products of two coordinate differences need more than 64 bits.
__extension__ typedef __int128 Wide;

bool Within(const UnitRect& inner, const UnitRect& outer)
{
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY && inner.maxY <= outer.maxY;
}

UnitRect BoundsOf(PointSpan points)
{
    UnitRect b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const PlotPoint& p : points) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// Points in a uniform grid of square cells, stored cell after cell; a point outside the grid
// belongs to the nearest cell.
class PointGrid {
public:
    // About perCell points to a cell over the bounds of points.
    PointGrid(const std::vector<PlotPoint>& points, double perCell)
    {
        if (points.empty()) return;
        const UnitRect b = BoundsOf(points);
        originX = b.minX;
        originY = b.minY;
        const double w = static_cast<double>(b.maxX) - b.minX + 1;
        const double h = static_cast<double>(b.maxY) - b.minY + 1;
        const double cells = std::max(1.0, static_cast<double>(points.size()) / perCell);
        // A thin strip gets no more cells along it than there are to fill.
        side = std::max({std::sqrt(w * h / cells), std::max(w, h) / cells, 1.0});
        columns = static_cast<int>(std::ceil(w / side));
        rows = static_cast<int>(std::ceil(h / side));
        start.assign(static_cast<size_t>(columns) * rows + 1, 0);
        cellOf.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            cellOf[i] = static_cast<uint32_t>(Cell(Column(points[i].x), Row(points[i].y)));
            ++start[cellOf[i] + 1];
        }
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        entries.resize(points.size());
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < points.size(); ++i) entries[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
    }

    bool Empty() const { return entries.empty(); }
    int Columns() const { return columns; }
    int Rows() const { return rows; }
    double Side() const { return side; }
    int Column(int32_t x) const { return Clamp((static_cast<double>(x) - originX) / side, columns); }
    int Row(int32_t y) const { return Clamp((static_cast<double>(y) - originY) / side, rows); }
    size_t Cell(int column, int row) const { return static_cast<size_t>(row) * columns + column; }
    size_t CellOfPoint(size_t i) const { return cellOf[i]; }
    size_t CellCount() const { return start.empty() ? 0 : start.size() - 1; }
    // The points of a cell, by their index in the list the grid was made of.
    const uint32_t* begin(size_t cell) const { return entries.data() + start[cell]; }
    const uint32_t* end(size_t cell) const { return entries.data() + start[cell + 1]; }

private:
    static int Clamp(double v, int count) { return static_cast<int>(std::clamp(std::floor(v), 0.0, count - 1.0)); }

    double originX = 0, originY = 0, side = 1;
    int columns = 0, rows = 0;
    std::vector<uint32_t> start;
    std::vector<uint32_t> entries;
    std::vector<uint32_t> cellOf;
};

// A closed outline's edges sorted into horizontal bands, so that a point is tested against the
// few edges at its height.
class OutlineBands {
public:
    OutlineBands(PointSpan outline, const UnitRect& bounds) : points(outline), box(bounds)
    {
        const size_t edges = points.size() - 1;
        bands = static_cast<int>(std::max<size_t>(1, std::min<size_t>(edges / 4, 1 << 16)));
        start.assign(static_cast<size_t>(bands) + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint32_t> fill(start.begin(), start.end() - 1);
            for (size_t i = 0; i < edges; ++i) {
                const int32_t lo = std::min(points[i].y, points[i + 1].y);
                const int32_t hi = std::max(points[i].y, points[i + 1].y);
                for (int band = Band(lo); band <= Band(hi); ++band) {
                    if (pass == 0)
                        ++start[static_cast<size_t>(band) + 1];
                    else
                        edgesOf[fill[band]++] = static_cast<uint32_t>(i);
                }
            }
            if (pass == 0) {
                for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
                edgesOf.resize(start.back());
            }
        }
    }

    // Inside the outline or on it.
    bool Holds(PlotPoint p) const
    {
        if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) return false;
        const int band = Band(p.y);
        bool inside = false;
        for (uint32_t k = start[band]; k < start[static_cast<size_t>(band) + 1]; ++k) {
            const PlotPoint a = points[edgesOf[k]];
            const PlotPoint b = points[edgesOf[k] + 1];
            const int64_t abx = static_cast<int64_t>(b.x) - a.x, aby = static_cast<int64_t>(b.y) - a.y;
            const int64_t apx = static_cast<int64_t>(p.x) - a.x, apy = static_cast<int64_t>(p.y) - a.y;
            const Wide cross = static_cast<Wide>(abx) * apy - static_cast<Wide>(aby) * apx;
            if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
                p.y <= std::max(a.y, b.y))
                return true;
            // The edge crosses the ray from p to the right (each end counted on its upper side).
            if ((a.y > p.y) != (b.y > p.y) && (aby > 0 ? cross > 0 : cross < 0)) inside = !inside;
        }
        return inside;
    }

private:
    int Band(int32_t y) const
    {
        const int64_t height = static_cast<int64_t>(box.maxY) - box.minY + 1;
        return static_cast<int>((static_cast<int64_t>(y) - box.minY) * bands / height);
    }

    PointSpan points;
    UnitRect box;
    int bands = 1;
    std::vector<uint32_t> start;
    std::vector<uint32_t> edgesOf;
};

// The polylines to order: their points, bounds and whether they close on themselves.
struct Items {
    std::vector<PointSpan> points;
    std::vector<UnitRect> bounds;
    std::vector<bool> closed;

    size_t size() const { return points.size(); }
    PlotPoint Mid(size_t i) const { return points[i][points[i].size() / 2]; }
};

// Which closed outlines each polyline goes before: every polyline inside an outline or on it
// (tested at its two ends and its middle point; bounds within the outline's). Bounds order these
// relations, and equal bounds of two outlines go by drawing order, so they never run in a circle.
struct InsideFirst {
    std::vector<uint32_t> waitingFor;   // of an outline: the polylines inside it not drawn yet
    std::vector<uint32_t> outlineStart; // of a polyline: its outlines in outlines[start[i], start[i+1])
    std::vector<uint32_t> outlines;

    explicit InsideFirst(const Items& items)
    {
        const size_t n = items.size();
        waitingFor.assign(n, 0);
        std::vector<PlotPoint> firsts(n);
        for (size_t i = 0; i < n; ++i) firsts[i] = items.points[i].front();
        const PointGrid grid(firsts, 2.0);
        std::vector<std::pair<uint32_t, uint32_t>> pairs; // inner, outline
        for (size_t c = 0; c < n; ++c) {
            if (!items.closed[c]) continue;
            const UnitRect& box = items.bounds[c];
            std::vector<uint32_t> candidates;
            for (int row = grid.Row(box.minY); row <= grid.Row(box.maxY); ++row)
                for (int column = grid.Column(box.minX); column <= grid.Column(box.maxX); ++column) {
                    const size_t cell = grid.Cell(column, row);
                    for (const uint32_t* j = grid.begin(cell); j != grid.end(cell); ++j)
                        if (*j != c && Within(items.bounds[*j], box) &&
                            !(items.closed[*j] && items.bounds[*j] == box && *j > c))
                            candidates.push_back(*j);
                }
            if (candidates.empty()) continue;
            const OutlineBands outline(items.points[c], box);
            for (uint32_t j : candidates)
                if (outline.Holds(items.points[j].front()) && outline.Holds(items.points[j].back()) &&
                    outline.Holds(items.Mid(j))) {
                    pairs.emplace_back(j, static_cast<uint32_t>(c));
                    ++waitingFor[c];
                }
        }
        std::sort(pairs.begin(), pairs.end());
        outlineStart.assign(n + 1, 0);
        outlines.reserve(pairs.size());
        for (const auto& [inner, outline] : pairs) {
            ++outlineStart[inner + 1];
            outlines.push_back(outline);
        }
        for (size_t i = 1; i <= n; ++i) outlineStart[i] += outlineStart[i - 1];
    }
};

// The ends of the polylines not drawn yet, in a grid that is made anew as they thin out, so that a
// search never walks far through empty cells. A polyline's ends can be searched once it may be
// drawn (live).
class EndIndex {
public:
    struct End {
        PlotPoint at;
        uint32_t item;
        bool last; // the polyline is drawn backwards from this end
    };

    explicit EndIndex(const Items& items) : live(items.size(), false), firstEnd(items.size() + 1)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            firstEnd[i] = static_cast<uint32_t>(ends.size());
            ends.push_back(End{items.points[i].front(), static_cast<uint32_t>(i), false});
            if (items.points[i].back() != items.points[i].front())
                ends.push_back(End{items.points[i].back(), static_cast<uint32_t>(i), true});
        }
        firstEnd[items.size()] = static_cast<uint32_t>(ends.size());
        gone.assign(ends.size(), false);
        Rebuild();
    }

    void SetLive(uint32_t item)
    {
        live[item] = true;
        for (uint32_t e = firstEnd[item]; e < firstEnd[item + 1]; ++e) {
            ++liveInCell[grid->CellOfPoint(slotOf[e])];
            ++liveEnds;
        }
    }

    void Remove(uint32_t item)
    {
        for (uint32_t e = firstEnd[item]; e < firstEnd[item + 1]; ++e) {
            gone[e] = true;
            ++goneSinceBuild;
            if (!live[item]) continue;
            --liveInCell[grid->CellOfPoint(slotOf[e])];
            --liveEnds;
        }
        live[item] = false;
        if (goneSinceBuild * 4 > 3 * builtOn && builtOn > 64) Rebuild();
    }

    // The live end nearest to p; false when none is live.
    bool Nearest(PlotPoint p, End& found) const
    {
        if (liveEnds == 0) return false;
        const int column = grid->Column(p.x), row = grid->Row(p.y);
        const int reach = std::max({column, grid->Columns() - 1 - column, row, grid->Rows() - 1 - row});
        double best = -1;
        for (int r = 0; r <= reach; ++r) {
            const auto visit = [&](int c, int w) {
                if (c < 0 || c >= grid->Columns() || w < 0 || w >= grid->Rows()) return;
                const size_t cell = grid->Cell(c, w);
                if (liveInCell[cell] == 0) return;
                for (const uint32_t* s = grid->begin(cell); s != grid->end(cell); ++s) {
                    const End& e = ends[slots[*s]];
                    if (gone[slots[*s]] || !live[e.item]) continue;
                    const double dx = static_cast<double>(e.at.x) - p.x, dy = static_cast<double>(e.at.y) - p.y;
                    const double d = dx * dx + dy * dy;
                    if (best < 0 || d < best) {
                        best = d;
                        found = e;
                    }
                }
            };
            for (int c = column - r; c <= column + r; ++c) {
                visit(c, row - r);
                if (r > 0) visit(c, row + r);
            }
            for (int w = row - r + 1; w <= row + r - 1; ++w) {
                visit(column - r, w);
                visit(column + r, w);
            }
            // Every cell further out lies at least r cells away.
            const double nearestFurther = r * grid->Side();
            if (best >= 0 && nearestFurther * nearestFurther >= best) break;
        }
        return best >= 0;
    }

private:
    void Rebuild()
    {
        slots.clear();
        std::vector<PlotPoint> at;
        for (size_t e = 0; e < ends.size(); ++e)
            if (!gone[e]) {
                slots.push_back(static_cast<uint32_t>(e));
                at.push_back(ends[e].at);
            }
        slotOf.assign(ends.size(), 0);
        for (size_t s = 0; s < slots.size(); ++s) slotOf[slots[s]] = static_cast<uint32_t>(s);
        grid = std::make_unique<PointGrid>(at, 2.0);
        liveInCell.assign(grid->CellCount(), 0);
        for (size_t s = 0; s < slots.size(); ++s)
            if (live[ends[slots[s]].item]) ++liveInCell[grid->CellOfPoint(s)];
        builtOn = slots.size();
        goneSinceBuild = 0;
    }

    std::vector<End> ends;
    std::vector<bool> live;         // by polyline
    std::vector<uint32_t> firstEnd; // of a polyline: its ends in ends[firstEnd[i], firstEnd[i+1])
    std::vector<bool> gone;         // by end
    // The grid holds the ends not gone when it was made, by slot.
    std::unique_ptr<PointGrid> grid;
    std::vector<uint32_t> slots;  // slot -> end
    std::vector<uint32_t> slotOf; // end -> slot
    std::vector<uint32_t> liveInCell;
    size_t liveEnds = 0;
    size_t builtOn = 0;
    size_t goneSinceBuild = 0;
};

} // namespace

bool ParseTravelOrder(const std::string& name, TravelOrder& out)
{
    for (TravelOrder order : {TravelOrder::kAsDrawn, TravelOrder::kShortest})
        if (name == TravelOrderName(order)) {
            out = order;
            return true;
        }
    return false;
}

const char* TravelOrderName(TravelOrder order) { return order == TravelOrder::kShortest ? "short" : "drawn"; }

std::vector<TravelStep> ShortTravelSteps(const CPolylineArray& block, PlotPoint start)
{
    Items items;
    std::vector<uint32_t> polylineOf;
    const auto& polylines = block.Polylines();
    for (size_t i = 0; i < polylines.size(); ++i) {
        const PointSpan points = polylines[i].Points();
        // A polyline without points sends nothing.
        if (points.empty()) continue;
        polylineOf.push_back(static_cast<uint32_t>(i));
        items.points.push_back(points);
        items.bounds.push_back(BoundsOf(points));
        items.closed.push_back(points.size() >= 4 && points.front() == points.back());
    }
    std::vector<TravelStep> steps;
    if (items.size() == 0) return steps;
    steps.reserve(items.size());

    InsideFirst inside(items);
    EndIndex index(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (inside.waitingFor[i] == 0) index.SetLive(static_cast<uint32_t>(i));
    PlotPoint pen = start;
    EndIndex::End next;
    while (index.Nearest(pen, next)) {
        steps.push_back(TravelStep{polylineOf[next.item], next.last});
        pen = next.last ? items.points[next.item].front() : items.points[next.item].back();
        index.Remove(next.item);
        for (uint32_t k = inside.outlineStart[next.item]; k < inside.outlineStart[next.item + 1]; ++k)
            if (--inside.waitingFor[inside.outlines[k]] == 0) index.SetLive(inside.outlines[k]);
    }
    return steps;
}

void OrderForShortTravel(CPolylineArray& block, PlotPoint start)
{
    const std::vector<TravelStep> steps = ShortTravelSteps(block, start);
    CPolylineArray out;
    std::vector<PlotPoint> run; // the polyline being put together, drawn without lifting the pen
    for (const TravelStep& step : steps) {
        const PointSpan points = block.Polylines()[step.polyline].Points();
        const PlotPoint first = step.reversed ? points.back() : points.front();
        // A polyline that starts where the last one ended goes on from it with the pen down.
        const bool joins = run.size() >= 2 && points.size() >= 2 && first == run.back();
        if (!joins && !run.empty()) {
            out.AddPoints(run);
            run.clear();
        }
        const size_t from = joins ? 1 : 0;
        if (step.reversed) {
            run.insert(run.end(), points.data(), points.data() + points.size() - from);
            std::reverse(run.end() - static_cast<ptrdiff_t>(points.size() - from), run.end());
        } else {
            run.insert(run.end(), points.data() + from, points.data() + points.size());
        }
    }
    if (!run.empty()) out.AddPoints(run);
    block = std::move(out);
}

void BlockOrderer::Arrange(CPolylineArray& block) const
{
    if (order == TravelOrder::kShortest) OrderForShortTravel(block, pen);
}

void BlockOrderer::Passed(const CPolylineArray& drawn)
{
    const auto& polylines = drawn.Polylines();
    for (size_t i = polylines.size(); i-- > 0;)
        if (polylines[i].GetCount() > 0) {
            pen = polylines[i].Points().back();
            return;
        }
}

} // namespace vellum
