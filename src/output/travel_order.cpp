#include "output/travel_order.h"

#include "output/outline_inside.h"
#include "output/plotter.h"
#include "output/point_grid.h"
#include "output/polyline_plot.h"
#include "output/travel_tour.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellum {
namespace {

bool Within(const UnitRect& inner, const UnitRect& outer)
{
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY && inner.maxY <= outer.maxY;
}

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

// Which closed outlines each polyline goes before: every polyline within an outline's bounds that
// starts inside it or on it, so everything inside the outline and some that cross it, which does
// no harm. Bounds order these relations, and equal bounds of two outlines go by drawing order, so
// they never run in a circle.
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
            std::optional<OutlineInside> outline; // made for the first polyline within the bounds
            // A polyline within the bounds starts within them, and one inside the outline starts
            // inside it or on it.
            for (int row = grid.Row(box.minY); row <= grid.Row(box.maxY); ++row)
                for (int column = grid.Column(box.minX); column <= grid.Column(box.maxX); ++column) {
                    const size_t cell = grid.Cell(column, row);
                    for (const uint32_t* j = grid.begin(cell); j != grid.end(cell); ++j) {
                        const Items::Summary& inner = items.summary[*j];
                        if (*j == c || !Within(inner.bounds, box) || (inner.closed && inner.bounds == box && *j > c))
                            continue;
                        if (!outline) outline.emplace(items.points[c]);
                        if (outline->InOrOn(inner.first)) {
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
        double best = -1;
        grid->VisitRings(
            p,
            [&](size_t cell) {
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
            },
            [&](double clearance) { return best >= 0 && clearance >= best; });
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

// The corner of a closed outline where a pen coming from `from`, and going on to `to` when there
// is a next polyline, travels least.
uint32_t BestCorner(PointSpan outline, PlotPoint from, const PlotPoint* to = nullptr)
{
    uint32_t best = 0;
    double bestDistance = -1;
    const auto squared = [](PlotPoint a, PlotPoint b) {
        const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
        return dx * dx + dy * dy;
    };
    for (size_t v = 0; v + 1 < outline.size(); ++v) {
        // Alone the nearest corner, which needs no root.
        const double d =
            to ? std::sqrt(squared(outline[v], from)) + std::sqrt(squared(outline[v], *to)) : squared(outline[v], from);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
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
    // The nearest polyline each time, as far as the rules let.
    std::vector<uint32_t> order;
    std::vector<uint8_t> reversed;
    std::vector<uint32_t> corner(items.size(), 0);
    order.reserve(items.size());
    reversed.reserve(items.size());
    PlotPoint pen = start;
    Entry next;
    while (index.Nearest(pen, next)) {
        if (next.closed) {
            const PointSpan points = items.points[next.item];
            corner[next.item] = BestCorner(points, pen);
            pen = points[corner[next.item]];
        } else {
            pen = next.exit;
        }
        order.push_back(next.item);
        reversed.push_back(next.reversed);
        index.Remove(next.item);
        for (uint32_t k = inside.outlineStart[next.item]; k < inside.outlineStart[next.item + 1]; ++k)
            if (--inside.waitingFor[inside.outlines[k]] == 0) index.SetLive(inside.outlines[k]);
    }
    // Then shortened by moves among near ends, each outline at the corner it was entered at.
    std::vector<TourStop> stops(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Items::Summary& item = items.summary[i];
        const PlotPoint at = items.points[i][corner[i]];
        stops[i] = item.closed ? TourStop{at, at, false} : TourStop{item.first, item.last, true};
    }
    const TourRules rules{std::move(inside.outlineStart), std::move(inside.outlines)};
    ShortenTour(stops, rules, start, order, reversed);
    // Each outline is then entered at the corner that suits the polylines now before and after it.
    pen = start;
    for (size_t p = 0; p < order.size(); ++p) {
        const uint32_t i = order[p];
        if (items.summary[i].closed) {
            const PlotPoint* to = nullptr;
            PlotPoint nextEntry;
            if (p + 1 < order.size()) {
                const TourStop& following = stops[order[p + 1]];
                nextEntry = reversed[p + 1] ? following.out : following.in;
                to = &nextEntry;
            }
            corner[i] = BestCorner(items.points[i], pen, to);
            stops[i].in = stops[i].out = items.points[i][corner[i]];
            pen = stops[i].in;
        } else {
            pen = reversed[p] ? items.summary[i].first : items.summary[i].last;
        }
        steps.push_back(TravelStep{polylineOf[i], reversed[p] != 0, reversed[p] ? 0 : corner[i]});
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
