#pragma once
// Whether points lie inside a closed outline or on it. The outline's edges are dealt to bands of
// its height, so that a test looks only at the edges of the band its point lies in.
#include "model/polyline.h"

#include <cstdint>
#include <vector>

namespace vellum {

class OutlineInside {
public:
    // outline: a closed run of points (the last equal to the first).
    explicit OutlineInside(PointSpan outline);

    // Inside by the crossings of a ray to the right, or on an edge.
    bool InOrOn(PlotPoint p) const;

private:
    PointSpan outline;
    int32_t minY = 0;
    double bandHeight = 1;
    std::vector<uint32_t> bandStart; // the edges of band b: edges[bandStart[b], bandStart[b + 1])
    std::vector<uint32_t> edges;     // edge i runs from outline[i] to outline[i + 1]
};

} // namespace vellum
