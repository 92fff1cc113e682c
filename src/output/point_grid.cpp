#include "output/point_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellum {
namespace {

int Clamp(double v, int count) { return static_cast<int>(std::clamp(std::floor(v), 0.0, count - 1.0)); }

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

double PointGrid::Clearance(PlotPoint p, int column, int row, int r) const
{
    const double left = p.x - (originX + (column - r) * side), right = originX + (column + r + 1) * side - p.x;
    const double below = p.y - (originY + (row - r) * side), above = originY + (row + r + 1) * side - p.y;
    return std::max(0.0, std::min({left, right, below, above}));
}

int PointGrid::Column(int32_t x) const { return Clamp((static_cast<double>(x) - originX) / side, columns); }
int PointGrid::Row(int32_t y) const { return Clamp((static_cast<double>(y) - originY) / side, rows); }

void PointGrid::Nearest(const std::vector<PlotPoint>& points, PlotPoint p, size_t k, uint32_t skip,
                        std::vector<uint32_t>& found) const
{
    found.clear();
    if (k == 0) return;
    // The best so far as (squared distance, index), nearest first.
    std::vector<std::pair<double, uint32_t>> best;
    VisitRings(
        p,
        [&](size_t cell) {
            for (const uint32_t* i = begin(cell); i != end(cell); ++i) {
                if (*i == skip) continue;
                const double d = SquaredDistance(points[*i], p);
                if (best.size() == k && d >= best.back().first) continue;
                if (best.size() == k) best.pop_back();
                const auto entry = std::make_pair(d, *i);
                best.insert(std::upper_bound(best.begin(), best.end(), entry), entry);
            }
        },
        [&](double clearance) { return best.size() == k && clearance >= best.back().first; });
    for (const auto& [d, i] : best) found.push_back(i);
}

} // namespace vellum
