#pragma once
// The order in which a block's polylines go to the plotter. "As drawn" keeps the drawing's own
// order; "shortest travel" reorders them for little pen-up travel:
//
//   - only within one block, starting where the pen was left;
//   - the same segments, each drawn once: polylines are reordered and reversed, a closed outline
//     is drawn round from the corner nearest the pen, and a polyline that starts exactly where
//     the last one ended is drawn on without lifting the pen;
//   - a closed outline goes after everything that lies inside it, so that a cutter never frees a
//     piece before its inner cuts are made.
//
// The next polyline is the one with an end nearest to the pen, found through a grid of the ends.
#include "model/polyline.h"

#include <cstdint>
#include <string>
#include <vector>

class CPlotter;

namespace vellum {

enum class TravelOrder {
    kAsDrawn,
    kShortest
};

// "drawn" or "short"; false for anything else.
bool ParseTravelOrder(const std::string& name, TravelOrder& out);
const char* TravelOrderName(TravelOrder order);

// One polyline of a block in the shortest-travel order, by its index in the block: drawn
// backwards, or, for a closed outline, round from its corner start (0: as drawn).
struct TravelStep {
    uint32_t polyline;
    bool reversed;
    uint32_t start;
};

// The shortest-travel order of block's polylines from the pen at start; polylines without
// points are left out.
std::vector<TravelStep> ShortTravelSteps(const CPolylineArray& block, PlotPoint start);
// Reorders block so: the steps' polylines in turn, each joined to the one before where it starts
// at its end.
void OrderForShortTravel(CPolylineArray& block, PlotPoint start);

// Follows the pen through the blocks of one job and orders each block as chosen.
class BlockOrderer {
public:
    explicit BlockOrderer(TravelOrder chosen) : order(chosen) {}

    // Whether Arrange moves anything: then a block's frame goes among its lines.
    bool Reorders() const { return order == TravelOrder::kShortest; }
    // Orders a placed block from where the pen is; the as-drawn order leaves it as it is.
    void Arrange(CPolylineArray& block) const;
    // Sends a placed block to the plotter in the chosen order, as PlotDrawing does, and follows
    // the pen through it.
    void Plot(const CPolylineArray& block, CPlotter& plotter);
    // The pen went through the polylines of drawn and stays at the end of its last one.
    void Passed(const CPolylineArray& drawn);

private:
    TravelOrder order;
    PlotPoint pen; // the plotter starts at 0, 0
    std::vector<PlotPoint> run;
};

} // namespace vellum
