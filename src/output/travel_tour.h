#pragma once
// Shortens the pen-up travel of an order of polylines found by a greedy search, by moves that
// take out two pen-up moves and put in two shorter ones: a run of the order drawn the other way
// round (2-opt), and one polyline taken to another place (or-opt). Every move keeps the rules of
// which polyline goes before which. Candidate moves join only ends that lie near each other, and
// the work is bounded by a fixed amount per polyline, so the result is the same on every run.
#include "model/polyline.h"

#include <cstdint>
#include <vector>

namespace vellum {

// One polyline of the order: entered at in and left at out as it stands; an open one may be drawn
// the other way round. A closed one is entered and left at the same corner.
struct TourStop {
    PlotPoint in, out;
    bool reversible;
};

// Stop i goes before every stop of before[start[i], start[i + 1]).
struct TourRules {
    std::vector<uint32_t> start;
    std::vector<uint32_t> before;
};

// order: the stops in turn from the pen at pen; reversed: whether each of them, in turn, is drawn
// the other way round. Both are improved in place.
void ShortenTour(const std::vector<TourStop>& stops, const TourRules& rules, PlotPoint pen,
                 std::vector<uint32_t>& order, std::vector<uint8_t>& reversed);

} // namespace vellum
