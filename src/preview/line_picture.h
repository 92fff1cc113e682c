#pragma once
// The preview's picture at a coarse detail level as separate line segments, ready for one draw.
// Points are thinned to the tolerance of the level, snapped to a grid of that size and every
// segment is kept once: at a fitted zoom a marker's labels and seams pile dozens of segments
// onto each pixel, and the renderer's time grows with every one of them.
#include "model/polyline.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vellum {

// How the plot view lays a drawing out: blocks of blocksPerStrip to a strip, strip after strip
// along the paper, so block k lands at x from k times the block length, y from 0.
struct BlockGrid {
    int32_t blockLengthUnits = 0;
    int32_t blockWidthUnits = 0;
    int stripCount = 0;
    int blocksPerStrip = 0;

    bool operator==(const BlockGrid& o) const
    {
        return blockLengthUnits == o.blockLengthUnits && blockWidthUnits == o.blockWidthUnits &&
               stripCount == o.stripCount && blocksPerStrip == o.blocksPerStrip;
    }
    bool operator!=(const BlockGrid& o) const { return !(*this == o); }
};

class LinePicture {
public:
    // grid: the snapping step in drawing units, at least 1.
    explicit LinePicture(int32_t grid);

    // Adds the segment a-b, snapped; one that shrinks to a point or is already held is dropped.
    void AddSegment(double ax, double ay, double bx, double by);
    // x, y of both ends of every segment kept, in the order added.
    const std::vector<float>& Vertices() const { return vertices; }
    size_t SegmentCount() const { return vertices.size() / 4; }
    std::vector<float> TakeVertices() { return std::move(vertices); }

private:
    // A segment as grid cells, the lesser end first; all zero marks a free slot (a segment of
    // one cell is never held).
    struct Segment {
        int64_t ax = 0, ay = 0, bx = 0, by = 0;
        bool operator==(const Segment& o) const { return ax == o.ax && ay == o.ay && bx == o.bx && by == o.by; }
        bool Free() const { return ax == 0 && ay == 0 && bx == 0 && by == 0; }
    };

    int64_t Snap(double v) const;
    // False when the segment is held already; otherwise holds it.
    bool Hold(const Segment& s);

    double grid;
    double cellsPerUnit;
    // Open addressing, linear probing, at most half full.
    std::vector<Segment> slots;
    size_t held = 0;
    std::vector<float> vertices;
};

// The drawing as it is: every polyline thinned to tolerance.
LinePicture ThinnedPicture(const CPolylineArray& drawing, int32_t tolerance);
// The drawing cut into the blocks of grid and laid out along the paper, thinned to tolerance.
// Each block is the closed region of ExtractBlock (one unit wider and higher than the block).
LinePicture LaidOutPicture(const CPolylineArray& drawing, const BlockGrid& grid, int32_t tolerance);

} // namespace vellum
