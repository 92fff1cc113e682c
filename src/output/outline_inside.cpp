#include "output/outline_inside.h"

#include <algorithm>
#include <numeric>

namespace vellum {
namespace {

int64_t Cross(PlotPoint a, PlotPoint b, PlotPoint p)
{
    return (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(p.y) - a.y) -
           (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(p.x) - a.x);
}

// Bits of a point's answer.
constexpr uint8_t kOdd = 1; // an odd number of crossings so far
constexpr uint8_t kOn = 2;  // on an edge

} // namespace

void InOrOnOutline(PointSpan outline, const std::vector<PlotPoint>& points, std::vector<uint8_t>& inside)
{
    const size_t n = points.size();
    inside.assign(n, 0);
    if (outline.size() < 2 || n == 0) return;
    std::vector<uint32_t> byHeight(n);
    std::iota(byHeight.begin(), byHeight.end(), 0u);
    std::sort(byHeight.begin(), byHeight.end(), [&](uint32_t a, uint32_t b) { return points[a].y < points[b].y; });
    const auto height = [&](size_t k) { return points[byHeight[k]].y; };
    // At the outline's present corner: below, the first point in the order of heights not lower
    // than the corner; above, the first one higher than it.
    size_t below = 0, above = 0;
    const auto moveTo = [&](int32_t y) {
        while (below > 0 && height(below - 1) >= y) --below;
        while (below < n && height(below) < y) ++below;
        while (above > 0 && height(above - 1) > y) --above;
        while (above < n && height(above) <= y) ++above;
    };
    moveTo(outline[0].y);
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const PlotPoint a = outline[i], c = outline[i + 1];
        const size_t belowA = below, aboveA = above;
        moveTo(c.y);
        // The points from the lower corner's height to the higher one's.
        const size_t from = c.y >= a.y ? belowA : below, to = c.y >= a.y ? above : aboveA;
        for (size_t k = from; k < to; ++k) {
            const uint32_t q = byHeight[k];
            const PlotPoint p = points[q];
            const int64_t cross = Cross(a, c, p);
            if (cross == 0 && p.x >= std::min(a.x, c.x) && p.x <= std::max(a.x, c.x)) inside[q] |= kOn;
            if ((a.y > p.y) != (c.y > p.y) && (c.y > a.y ? cross > 0 : cross < 0)) inside[q] ^= kOdd;
        }
    }
    // On an edge, or an odd number of crossings.
    for (uint8_t& answer : inside) answer = answer != 0;
}

} // namespace vellum
