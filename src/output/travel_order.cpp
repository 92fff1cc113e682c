#include "output/travel_order.h"

#include "output/plotter.h"
#include "output/polyline_plot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vellum {
namespace {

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
        std::vector<uint32_t> cellOf(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            cellOf[i] = static_cast<uint32_t>(Cell(Column(points[i].x), Row(points[i].y)));
            ++start[cellOf[i] + 1];
        }
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        entries.resize(points.size());
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < points.size(); ++i) entries[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
    }

    int Columns() const { return columns; }
    int Rows() const { return rows; }
    // How far p lies at least from every cell more than r cells from the cell (column, row).
    double Clearance(PlotPoint p, int column, int row, int r) const
    {
        const double left = p.x - (originX + (column - r) * side), right = originX + (column + r + 1) * side - p.x;
        const double below = p.y - (originY + (row - r) * side), above = originY + (row + r + 1) * side - p.y;
        return std::max(0.0, std::min({left, right, below, above}));
    }
    int Column(int32_t x) const { return Clamp((static_cast<double>(x) - originX) / side, columns); }
    int Row(int32_t y) const { return Clamp((static_cast<double>(y) - originY) / side, rows); }
    size_t Cell(int column, int row) const { return static_cast<size_t>(row) * columns + column; }
    size_t CellCount() const { return start.empty() ? 0 : start.size() - 1; }
    // The points of a cell, by their index in the list the grid was made of; they are the
    // places start[cell] to start[cell + 1] of the grid's list, cell after cell.
    const uint32_t* begin(size_t cell) const { return entries.data() + start[cell]; }
    const uint32_t* end(size_t cell) const { return entries.data() + start[cell + 1]; }
    uint32_t Place(size_t cell) const { return start[cell]; }

private:
    static int Clamp(double v, int count) { return static_cast<int>(std::clamp(std::floor(v), 0.0, count - 1.0)); }

    double originX = 0, originY = 0, side = 1;
    int columns = 0, rows = 0;
    std::vector<uint32_t> start;
    std::vector<uint32_t> entries;
};

// The polylines to order, with what the search looks at kept side by side, so that it does not
// wander through the points.
struct Items {
    struct Summary {
        PlotPoint first, last;
        UnitRect bounds;
        bool closed;
    };
    std::vector<PointSpan> points;
    std::vector<Summary> summary;

    size_t size() const { return points.size(); }
    void Add(PointSpan p)
    {
        points.push_back(p);
        summary.push_back(Summary{p.front(), p.back(), BoundsOf(p), p.size() >= 4 && p.front() == p.back()});
    }
};

// Which closed outlines each polyline goes before: every polyline within an outline's bounds, so
// everything inside the outline and some beside it, which does no harm. Bounds order these
// relations, and equal bounds of two outlines go by drawing order, so they never run in a circle.
struct InsideFirst {
    std::vector<uint32_t> waitingFor;   // of an outline: the polylines within it not drawn yet
    std::vector<uint32_t> outlineStart; // of a polyline: its outlines in outlines[start[i], start[i+1])
    std::vector<uint32_t> outlines;

    explicit InsideFirst(const Items& items)
    {
        const size_t n = items.size();
        waitingFor.assign(n, 0);
        std::vector<PlotPoint> firsts(n);
        for (size_t i = 0; i < n; ++i) firsts[i] = items.summary[i].first;
        const PointGrid grid(firsts, 2.0);
        std::vector<std::pair<uint32_t, uint32_t>> pairs; // inner, outline
        for (size_t c = 0; c < n; ++c) {
            if (!items.summary[c].closed) continue;
            const UnitRect& box = items.summary[c].bounds;
            // A polyline within the bounds starts within them.
            for (int row = grid.Row(box.minY); row <= grid.Row(box.maxY); ++row)
                for (int column = grid.Column(box.minX); column <= grid.Column(box.maxX); ++column) {
                    const size_t cell = grid.Cell(column, row);
                    for (const uint32_t* j = grid.begin(cell); j != grid.end(cell); ++j) {
                        const Items::Summary& inner = items.summary[*j];
                        if (*j != c && Within(inner.bounds, box) && !(inner.closed && inner.bounds == box && *j > c)) {
                            pairs.emplace_back(*j, static_cast<uint32_t>(c));
                            ++waitingFor[c];
                        }
                    }
                }
        }
        outlineStart.assign(n + 1, 0);
        for (const auto& pair : pairs) ++outlineStart[pair.first + 1];
        for (size_t i = 1; i <= n; ++i) outlineStart[i] += outlineStart[i - 1];
        outlines.resize(pairs.size());
        std::vector<uint32_t> fill(outlineStart.begin(), outlineStart.end() - 1);
        for (const auto& [inner, outline] : pairs) outlines[fill[inner]++] = outline;
    }
};

// Where a polyline may be entered: an open one at either end, a closed one at any of a few of its
// corners spread along it (the search then goes on to its nearest corner).
struct Entry {
    PlotPoint at;
    PlotPoint exit; // where an open polyline leaves the pen
    uint32_t item;
    uint32_t vertex;
    bool reversed;
    bool closed;
};

// The entries of the polylines not drawn yet, in a grid that is made anew as they thin out, so
// that a search never walks far through empty cells. A polyline's entries are searched once it
// may be drawn (live).
class EntryIndex {
public:
    explicit EntryIndex(const Items& items) : live(items.size(), 0), firstEntry(items.size() + 1)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            firstEntry[i] = static_cast<uint32_t>(entries.size());
            const Items::Summary& item = items.summary[i];
            const uint32_t item32 = static_cast<uint32_t>(i);
            if (item.closed) {
                const size_t corners = items.points[i].size() - 1;
                const size_t step = std::max<size_t>(1, corners / kClosedEntries);
                for (size_t v = 0; v < corners; v += step) {
                    const PlotPoint corner = items.points[i][v];
                    entries.push_back(Entry{corner, corner, item32, static_cast<uint32_t>(v), false, true});
                }
            } else {
                entries.push_back(Entry{item.first, item.last, item32, 0, false, false});
                if (item.last != item.first)
                    entries.push_back(Entry{item.last, item.first, item32,
                                            static_cast<uint32_t>(items.points[i].size() - 1), true, false});
            }
        }
        firstEntry[items.size()] = static_cast<uint32_t>(entries.size());
        gone.assign(entries.size(), 0);
        slotOf.assign(entries.size(), 0);
        Rebuild();
    }

    void SetLive(uint32_t item)
    {
        live[item] = true;
        for (uint32_t e = firstEntry[item]; e < firstEntry[item + 1]; ++e) {
            Slot& slot = slots[slotOf[e]];
            slot.live = true;
            ++liveInCell[slot.cell];
            ++liveEntries;
        }
    }

    void Remove(uint32_t item)
    {
        for (uint32_t e = firstEntry[item]; e < firstEntry[item + 1]; ++e) {
            gone[e] = true;
            ++goneSinceBuild;
            Slot& slot = slots[slotOf[e]];
            if (!slot.live) continue;
            slot.live = false;
            --liveInCell[slot.cell];
            --liveEntries;
        }
        live[item] = false;
        if (goneSinceBuild * 4 > 3 * slots.size() && slots.size() > 64) Rebuild();
    }

    // The live entry nearest to p; false when none is live.
    bool Nearest(PlotPoint p, Entry& found) const
    {
        if (liveEntries == 0) return false;
        const int column = grid->Column(p.x), row = grid->Row(p.y);
        const int reach = std::max({column, grid->Columns() - 1 - column, row, grid->Rows() - 1 - row});
        double best = -1;
        const auto visit = [&](int c, int w) {
            if (c < 0 || c >= grid->Columns() || w < 0 || w >= grid->Rows()) return;
            const size_t cell = grid->Cell(c, w);
            if (liveInCell[cell] == 0) return;
            for (uint32_t s = grid->Place(cell); s < grid->Place(cell + 1); ++s) {
                const Slot& slot = slots[s];
                if (!slot.live) continue;
                const double dx = static_cast<double>(slot.entry.at.x) - p.x;
                const double dy = static_cast<double>(slot.entry.at.y) - p.y;
                const double d = dx * dx + dy * dy;
                if (best < 0 || d < best) {
                    best = d;
                    found = slot.entry;
                }
            }
        };
        for (int r = 0; r <= reach; ++r) {
            for (int c = column - r; c <= column + r; ++c) {
                visit(c, row - r);
                if (r > 0) visit(c, row + r);
            }
            for (int w = row - r + 1; w <= row + r - 1; ++w) {
                visit(column - r, w);
                visit(column + r, w);
            }
            const double clearance = grid->Clearance(p, column, row, r);
            if (best >= 0 && clearance * clearance >= best) break;
        }
        return best >= 0;
    }

private:
    // A closed outline is entered at one of at most this many corners.
    static constexpr size_t kClosedEntries = 16;

    // An entry not gone when the grid was made, where the grid keeps it.
    struct Slot {
        Entry entry;
        uint32_t cell;
        bool live;
    };

    void Rebuild()
    {
        std::vector<uint32_t> kept;
        std::vector<PlotPoint> at;
        for (size_t e = 0; e < entries.size(); ++e)
            if (!gone[e]) {
                kept.push_back(static_cast<uint32_t>(e));
                at.push_back(entries[e].at);
            }
        grid = std::make_unique<PointGrid>(at, 2.0);
        // The slots lie cell after cell, as the grid lists them.
        slots.resize(kept.size());
        liveInCell.assign(grid->CellCount(), 0);
        for (size_t cell = 0; cell < grid->CellCount(); ++cell)
            for (const uint32_t* k = grid->begin(cell); k != grid->end(cell); ++k) {
                const uint32_t e = kept[*k];
                const uint32_t s = grid->Place(cell) + static_cast<uint32_t>(k - grid->begin(cell));
                const bool isLive = live[entries[e].item];
                slots[s] = Slot{entries[e], static_cast<uint32_t>(cell), isLive};
                slotOf[e] = s;
                if (isLive) ++liveInCell[cell];
            }
        goneSinceBuild = 0;
    }

    std::vector<Entry> entries;
    std::vector<uint8_t> live;        // by polyline
    std::vector<uint32_t> firstEntry; // of a polyline: its entries in [firstEntry[i], firstEntry[i+1])
    std::vector<uint8_t> gone;        // by entry
    std::unique_ptr<PointGrid> grid;  // the slots of a cell lie at its places
    std::vector<Slot> slots;
    std::vector<uint32_t> slotOf; // by entry
    std::vector<uint32_t> liveInCell;
    size_t liveEntries = 0;
    size_t goneSinceBuild = 0;
};

// The corner of a closed outline nearest to p.
uint32_t NearestCorner(PointSpan outline, PlotPoint p)
{
    uint32_t best = 0;
    double bestDistance = -1;
    for (size_t v = 0; v + 1 < outline.size(); ++v) {
        const double dx = static_cast<double>(outline[v].x) - p.x, dy = static_cast<double>(outline[v].y) - p.y;
        if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = static_cast<uint32_t>(v);
        }
    }
    return best;
}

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
        items.Add(points);
    }
    std::vector<TravelStep> steps;
    if (items.size() == 0) return steps;
    steps.reserve(items.size());

    InsideFirst inside(items);
    EntryIndex index(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (inside.waitingFor[i] == 0) index.SetLive(static_cast<uint32_t>(i));
    PlotPoint pen = start;
    Entry next;
    while (index.Nearest(pen, next)) {
        if (next.closed) {
            const PointSpan points = items.points[next.item];
            next.vertex = NearestCorner(points, pen);
            pen = points[next.vertex];
        } else {
            pen = next.exit;
        }
        steps.push_back(TravelStep{polylineOf[next.item], next.reversed, next.vertex});
        index.Remove(next.item);
        for (uint32_t k = inside.outlineStart[next.item]; k < inside.outlineStart[next.item + 1]; ++k)
            if (--inside.waitingFor[inside.outlines[k]] == 0) index.SetLive(inside.outlines[k]);
    }
    return steps;
}

namespace {

// Hands visit(point, penDown) every point the steps send, in turn: each polyline reversed or
// from its start corner as the step says, the first point of each a move, except where it starts
// exactly where the last one ended: that one goes on from it with the pen down.
template <typename Visit>
void WalkSteps(const CPolylineArray& block, const std::vector<TravelStep>& steps, Visit visit)
{
    PlotPoint last;
    size_t run = 0; // points since the last move
    for (const TravelStep& step : steps) {
        const PointSpan points = block.Polylines()[step.polyline].Points();
        const size_t n = points.size();
        const PlotPoint first = step.reversed ? points.back() : points[step.start];
        const bool joins = run >= 2 && n >= 2 && first == last;
        if (!joins) run = 0;
        const auto send = [&](PlotPoint p) {
            visit(p, run > 0);
            last = p;
            ++run;
        };
        const size_t from = joins ? 1 : 0;
        if (step.reversed) {
            for (size_t i = n - from; i-- > 0;) send(points[i]);
        } else {
            // A closed outline goes round from its start corner to it again.
            for (size_t i = step.start + from; i < n; ++i) send(points[i]);
            for (size_t i = 1; i <= step.start && step.start > 0; ++i) send(points[i]);
        }
    }
}

} // namespace

void OrderForShortTravel(CPolylineArray& block, PlotPoint start)
{
    CPolylineArray out;
    std::vector<PlotPoint> run; // the polyline being put together
    WalkSteps(block, ShortTravelSteps(block, start), [&](PlotPoint p, bool penDown) {
        if (!penDown && !run.empty()) {
            out.AddPoints(run);
            run.clear();
        }
        run.push_back(p);
    });
    if (!run.empty()) out.AddPoints(run);
    block = std::move(out);
}

void BlockOrderer::Plot(const CPolylineArray& block, CPlotter& plotter)
{
    if (order == TravelOrder::kAsDrawn) {
        PlotDrawing(block, plotter);
        Passed(block);
        return;
    }
    // Each run of the pen down goes out as one polyline.
    run.clear();
    WalkSteps(block, ShortTravelSteps(block, pen), [&](PlotPoint p, bool penDown) {
        if (!penDown && !run.empty()) {
            plotter.SendPolyline(run);
            run.clear();
        }
        run.push_back(p);
        pen = p;
    });
    plotter.SendPolyline(run);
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
