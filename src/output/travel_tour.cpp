#include "output/travel_tour.h"

#include "output/point_grid.h"

#include <algorithm>
#include <cmath>

namespace vellum {
namespace {

// The ends each end is tried with, and the work a stop may cost, in distances worked out and
// places moved: enough for the gains, and a bound that keeps the cost linear.
constexpr size_t kNeighbours = 6;
constexpr uint64_t kWorkPerStop = 100;
// The longest run drawn the other way round in one move: longer ones cost more to check than
// they are likely to gain.
constexpr size_t kLongestReversal = 1000;
// A move must gain more than this many units, so that rounding never makes two moves undo each
// other.
constexpr double kLeastGain = 1e-3;
constexpr uint32_t kNone = UINT32_MAX;

double Distance(PlotPoint a, PlotPoint b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

class Tour {
public:
    Tour(const std::vector<TourStop>& s, const TourRules& r, PlotPoint start, std::vector<uint32_t>& o,
         std::vector<uint8_t>& v)
        : stops(s), rules(r), pen(start), order(o), reversed(v), n(o.size()), position(s.size(), kNone)
    {
        for (size_t p = 0; p < n; ++p) position[order[p]] = static_cast<uint32_t>(p);
        // Who goes before each stop, the other way round from the rules.
        afterStart.assign(stops.size() + 1, 0);
        for (uint32_t b : rules.before) ++afterStart[b + 1];
        for (size_t i = 1; i < afterStart.size(); ++i) afterStart[i] += afterStart[i - 1];
        after.resize(rules.before.size());
        std::vector<uint32_t> fill(afterStart.begin(), afterStart.end() - 1);
        for (uint32_t a = 0; a < stops.size(); ++a)
            for (uint32_t k = rules.start[a]; k < rules.start[a + 1]; ++k) after[fill[rules.before[k]]++] = a;
        // The ends of the stops ordered, one for a stop entered and left at the same place.
        std::vector<PlotPoint> points;
        firstEnd.assign(stops.size(), kNone);
        for (size_t p = 0; p < n; ++p) {
            const TourStop& stop = stops[order[p]];
            firstEnd[order[p]] = static_cast<uint32_t>(ends.size());
            ends.push_back(End{order[p], false});
            points.push_back(stop.in);
            if (stop.out != stop.in) {
                ends.push_back(End{order[p], true});
                points.push_back(stop.out);
            }
        }
        const PointGrid grid(points, 2.0);
        neighbours.resize(ends.size() * kNeighbours, kNone);
        std::vector<uint32_t> found;
        for (uint32_t e = 0; e < ends.size(); ++e) {
            grid.Nearest(points[e], kNeighbours, e, found);
            std::copy(found.begin(), found.end(), neighbours.begin() + static_cast<std::ptrdiff_t>(e * kNeighbours));
        }
        grid.Nearest(pen, kNeighbours, kNone, penNeighbours);
        budget = kWorkPerStop * n;
    }

    void Shorten()
    {
        // A stop is looked at again only once a move has changed the pen-up moves beside it.
        settled.assign(stops.size(), 0);
        for (bool improved = true; improved && work < budget;) {
            improved = false;
            for (size_t p = 0; p < n && work < budget; ++p) {
                if (settled[order[p]]) continue;
                if (TryReversals(p) || TryMoving(p))
                    improved = true;
                else
                    settled[order[p]] = 1;
            }
        }
    }

private:
    struct End {
        uint32_t stop;
        bool out; // the stop's out end
    };

    PlotPoint Entry(size_t p) const { return reversed[p] ? stops[order[p]].out : stops[order[p]].in; }
    PlotPoint Exit(size_t p) const { return reversed[p] ? stops[order[p]].in : stops[order[p]].out; }
    PlotPoint ExitBefore(size_t p) const { return p == 0 ? pen : Exit(p - 1); }
    bool Single(uint32_t stop) const { return stops[stop].in == stops[stop].out; }
    // Whether the stop is entered at end e as it stands (a single end is both entry and exit).
    bool EntersAt(const End& e) const { return Single(e.stop) || e.out == (reversed[position[e.stop]] != 0); }
    bool LeavesAt(const End& e) const { return Single(e.stop) || e.out != (reversed[position[e.stop]] != 0); }
    const uint32_t* NeighboursOf(uint32_t e) const { return neighbours.data() + e * kNeighbours; }

    // The change in travel when positions i to j are drawn the other way round.
    double ReversalGain(size_t i, size_t j) const
    {
        const PlotPoint before = ExitBefore(i);
        double gain = Distance(before, Entry(i)) - Distance(before, Exit(j));
        if (j + 1 < n) gain += Distance(Exit(j), Entry(j + 1)) - Distance(Entry(i), Entry(j + 1));
        return gain;
    }

    bool MayReverse(size_t i, size_t j)
    {
        for (size_t p = i; p <= j; ++p) {
            const uint32_t s = order[p];
            if (!stops[s].reversible && !Single(s)) return false;
            for (uint32_t k = rules.start[s]; k < rules.start[s + 1]; ++k) {
                const uint32_t q = position[rules.before[k]];
                if (q >= i && q <= j) return false;
            }
            work += 1 + rules.start[s + 1] - rules.start[s];
        }
        return true;
    }

    // The stops at positions lo - 1 to hi + 1 are looked at again.
    void Unsettle(size_t lo, size_t hi)
    {
        for (size_t p = lo > 0 ? lo - 1 : 0; p <= std::min(hi + 1, n - 1); ++p) settled[order[p]] = 0;
    }

    void Reverse(size_t i, size_t j)
    {
        Unsettle(i, i);
        Unsettle(j, j);
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                     order.begin() + static_cast<std::ptrdiff_t>(j + 1));
        std::reverse(reversed.begin() + static_cast<std::ptrdiff_t>(i),
                     reversed.begin() + static_cast<std::ptrdiff_t>(j + 1));
        for (size_t p = i; p <= j; ++p) {
            position[order[p]] = static_cast<uint32_t>(p);
            if (stops[order[p]].reversible && !Single(order[p])) reversed[p] = !reversed[p];
        }
        work += j - i + 1;
    }

    bool TryReversal(size_t i, size_t j)
    {
        ++work;
        if (i > j || j - i >= kLongestReversal || ReversalGain(i, j) <= kLeastGain || !MayReverse(i, j)) return false;
        Reverse(i, j);
        return true;
    }

    // 2-opt moves that bring the pen from before position p to an exit near it, or an entry near
    // the entry of p to where p came from.
    bool TryReversals(size_t p)
    {
        const uint32_t* near = p == 0 ? penNeighbours.data() : NeighboursOf(ExitEnd(p - 1));
        const size_t count = p == 0 ? penNeighbours.size() : kNeighbours;
        for (size_t k = 0; k < count && near[k] != kNone; ++k) {
            const End& e = ends[near[k]];
            const size_t q = position[e.stop];
            if (q >= p && LeavesAt(e) && TryReversal(p, q)) return true;
        }
        const uint32_t* entryNear = NeighboursOf(EntryEnd(p));
        for (size_t k = 0; k < kNeighbours && entryNear[k] != kNone; ++k) {
            const End& e = ends[entryNear[k]];
            const size_t q = position[e.stop];
            if (q < p && EntersAt(e) && TryReversal(q, p - 1)) return true;
        }
        return false;
    }

    uint32_t ExitEnd(size_t p) const { return FindEnd(order[p], !reversed[p]); }
    uint32_t EntryEnd(size_t p) const { return FindEnd(order[p], reversed[p] != 0); }
    uint32_t FindEnd(uint32_t stop, bool out) const { return firstEnd[stop] + (out && !Single(stop) ? 1 : 0); }

    // Or-opt: the stop at p taken out and put in beside an end near one of its own.
    bool TryMoving(size_t p)
    {
        const uint32_t s = order[p];
        const PlotPoint before = ExitBefore(p);
        const double taken = Distance(before, Entry(p)) +
                             (p + 1 < n ? Distance(Exit(p), Entry(p + 1)) - Distance(before, Entry(p + 1)) : 0);
        const bool mayFlip = stops[s].reversible && !Single(s);
        for (const bool ownOut : {false, true}) {
            if (ownOut && Single(s)) break;
            const uint32_t* near = NeighboursOf(FindEnd(s, ownOut));
            for (size_t k = 0; k < kNeighbours && near[k] != kNone; ++k) {
                const End& e = ends[near[k]];
                if (e.stop == s) continue;
                const long q = position[e.stop];
                // After q entered at own, or before q left at own; drawn from out to in when own
                // is the out end and it is entered there, or the in end and it is left there.
                if (LeavesAt(e) && (!ownOut || mayFlip) && TryPlace(p, q, ownOut, taken)) return true;
                if (EntersAt(e) && (ownOut || mayFlip) && TryPlace(p, q - 1, !ownOut, taken)) return true;
            }
        }
        return false;
    }

    // Puts the stop at p between gap and gap + 1 (gap -1: before the first) when that gains more
    // than it costs, taken being what its present place costs.
    bool TryPlace(size_t p, long gap, bool flip, double taken)
    {
        if (gap == static_cast<long>(p) || gap == static_cast<long>(p) - 1) return false;
        const TourStop& stop = stops[order[p]];
        const PlotPoint in = flip ? stop.out : stop.in, out = flip ? stop.in : stop.out;
        const PlotPoint from = gap < 0 ? pen : Exit(static_cast<size_t>(gap));
        double added = Distance(from, in);
        if (static_cast<size_t>(gap + 1) < n) {
            const PlotPoint to = Entry(static_cast<size_t>(gap + 1));
            added += Distance(out, to) - Distance(from, to);
        }
        ++work;
        if (taken - added <= kLeastGain || !MayMove(p, gap)) return false;
        Move(p, gap, flip);
        return true;
    }

    bool MayMove(size_t p, long gap)
    {
        const uint32_t s = order[p];
        if (gap > static_cast<long>(p)) {
            // Later: past nothing it must go before.
            for (uint32_t k = rules.start[s]; k < rules.start[s + 1]; ++k) {
                const uint32_t q = position[rules.before[k]];
                if (q > p && static_cast<long>(q) <= gap) return false;
            }
            work += rules.start[s + 1] - rules.start[s];
        } else {
            // Earlier: before nothing that must go before it.
            for (uint32_t k = afterStart[s]; k < afterStart[s + 1]; ++k) {
                const uint32_t q = position[after[k]];
                if (static_cast<long>(q) > gap && q < p) return false;
            }
            work += afterStart[s + 1] - afterStart[s];
        }
        return true;
    }

    void Move(size_t p, long gap, bool flip)
    {
        const auto at = [](auto& v, size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
        size_t lo = 0, hi = 0, to = 0;
        if (gap > static_cast<long>(p)) {
            lo = p, hi = static_cast<size_t>(gap), to = hi;
            std::rotate(at(order, lo), at(order, lo + 1), at(order, hi + 1));
            std::rotate(at(reversed, lo), at(reversed, lo + 1), at(reversed, hi + 1));
        } else {
            lo = static_cast<size_t>(gap + 1), hi = p, to = lo;
            std::rotate(at(order, lo), at(order, hi), at(order, hi + 1));
            std::rotate(at(reversed, lo), at(reversed, hi), at(reversed, hi + 1));
        }
        reversed[to] = flip && !Single(order[to]);
        for (size_t i = lo; i <= hi; ++i) position[order[i]] = static_cast<uint32_t>(i);
        Unsettle(lo, lo);
        Unsettle(hi, hi);
        work += hi - lo + 1;
    }

    const std::vector<TourStop>& stops;
    const TourRules& rules;
    const PlotPoint pen;
    std::vector<uint32_t>& order;
    std::vector<uint8_t>& reversed;
    const size_t n;
    std::vector<uint32_t> position; // of a stop in the order
    std::vector<uint32_t> afterStart, after;
    std::vector<End> ends;
    std::vector<uint32_t> firstEnd;   // of a stop: its in end, its out end after it
    std::vector<uint32_t> neighbours; // kNeighbours ends for each end, nearest first
    std::vector<uint32_t> penNeighbours;
    std::vector<uint8_t> settled; // by stop: no move found since its neighbours last changed
    uint64_t work = 0;
    uint64_t budget = 0;
};

} // namespace

void ShortenTour(const std::vector<TourStop>& stops, const TourRules& rules, PlotPoint pen,
                 std::vector<uint32_t>& order, std::vector<uint8_t>& reversed)
{
    if (order.size() < 2) return;
    Tour(stops, rules, pen, order, reversed).Shorten();
}

} // namespace vellum
