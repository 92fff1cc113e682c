/*
 * Sorts points into square cells and finds those nearest to a place by reading cells ring by ring.
 * The constructor sizes the cells from the bounds and fills start, entries and placed, which the
 * searches then only read. Nearest keeps a short sorted list of candidates while VisitRings widens
 * the search, and stops once Clearance shows that no unvisited cell can hold a closer point.
 */
#include "output/point_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellum {
namespace {

// With 5 cells, -0.3 gives cell 0 and 7.2 gives cell 4.
int Clamp(double v, int count) { return static_cast<int>(std::clamp(std::floor(v), 0.0, count - 1.0)); }

// Worked in double, since the difference of two int32_t coordinates can overflow their own type.
double SquaredDistance(PlotPoint a, PlotPoint b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

} // namespace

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

PointGrid::PointGrid(const std::vector<PlotPoint>& points, double perCell)
{
    if (points.empty()) return;
    const UnitRect b = BoundsOf(points);
    originX = b.minX;
    originY = b.minY;
    // The 1 added keeps the width above zero when all points share one x.
    const double w = static_cast<double>(b.maxX) - b.minX + 1;
    const double h = static_cast<double>(b.maxY) - b.minY + 1;
    const double cells = std::max(1.0, static_cast<double>(points.size()) / perCell);
    // A thin strip gets no more cells along it than there are to fill.
    side = std::max({std::sqrt(w * h / cells), std::max(w, h) / cells, 1.0});
    // For 100 points over 1000 by 1 units and perCell 2, cells is 50 and side is 20, the larger of
    // about 4.5 and 20: 50 columns, one row.
    columns = static_cast<int>(std::ceil(w / side));
    rows = static_cast<int>(std::ceil(h / side));
    start.assign(static_cast<size_t>(columns) * rows + 1, 0);
    std::vector<uint32_t> cellOf(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        cellOf[i] = static_cast<uint32_t>(Cell(Column(points[i].x), Row(points[i].y)));
        ++start[cellOf[i] + 1];
    }
    // Each count was put one place up, so the running sum makes start[c] the first place of cell
    // c: counts 2, 0, 3 become 0, 2, 2, 5.
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    entries.resize(points.size());
    // A copy serves as the write positions, because start must keep the cell limits.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < points.size(); ++i) entries[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
    placed.resize(points.size());
    for (size_t e = 0; e < entries.size(); ++e) placed[e] = points[entries[e]];
}

// The smallest gap from p to the four edges of the block reaching r cells each way. It is 0 when p
// lies outside that block, as a point beyond the grid can, so the search goes on.
double PointGrid::Clearance(PlotPoint p, int column, int row, int r) const
{
    const double left = p.x - (originX + (column - r) * side), right = originX + (column + r + 1) * side - p.x;
    const double below = p.y - (originY + (row - r) * side), above = originY + (row + r + 1) * side - p.y;
    return std::max(0.0, std::min({left, right, below, above}));
}

int PointGrid::Column(int32_t x) const { return Clamp((static_cast<double>(x) - originX) / side, columns); }
int PointGrid::Row(int32_t y) const { return Clamp((static_cast<double>(y) - originY) / side, rows); }

void PointGrid::Nearest(PlotPoint p, size_t k, uint32_t skip, std::vector<uint32_t>& found) const
{
    found.clear();
    k = std::min(k, kMostNearest);
    if (k == 0) return;
    // The best so far as (squared distance, index), nearest first.
    std::pair<double, uint32_t> best[kMostNearest];
    size_t count = 0;
    VisitRings(
        p,
        [&](size_t cell) {
            for (uint32_t e = start[cell]; e < start[cell + 1]; ++e) {
                const double d = SquaredDistance(placed[e], p);
                if ((count == k && d >= best[k - 1].first) || entries[e] == skip) continue;
                size_t at = count < k ? count++ : k - 1;
                // Farther candidates move down one place; in a full list the last is overwritten.
                for (; at > 0 && best[at - 1].first > d; --at) best[at] = best[at - 1];
                best[at] = {d, entries[e]};
            }
        },
        [&](double clearance) { return count == k && clearance >= best[k - 1].first; });
    for (size_t i = 0; i < count; ++i) found.push_back(best[i].second);
}

} // namespace vellum
