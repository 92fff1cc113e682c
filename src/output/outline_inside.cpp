/*
 * Tells whether a point lies in a closed outline or on its edge by looking only at edges near its
 * height. The constructor deals edge indices to horizontal bands with a counting sort; InOrOn
 * picks the point's band and counts ray crossings there.
 */
#include "output/outline_inside.h"

#include <algorithm>
#include <cmath>

namespace vellum {
namespace {

int64_t Cross(PlotPoint a, PlotPoint b, PlotPoint p)
{
    return (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(p.y) - a.y) -
           (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(p.x) - a.x);
}

} // namespace

OutlineInside::OutlineInside(PointSpan points) : outline(points)
{
    if (outline.size() < 2) return;
    int32_t maxY = outline[0].y;
    minY = outline[0].y;
    for (const PlotPoint& p : outline) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const size_t edgeCount = outline.size() - 1;
    // About four edges to a band, for an outline that winds evenly.
    const size_t bands = std::max<size_t>(1, edgeCount / 4);
    // The added 1 keeps maxY inside the last band: heights 0 to 99 in 10 bands give 10 each, so 99
    // falls in band 9.
    bandHeight = std::max(1.0, (static_cast<double>(maxY) - minY + 1) / static_cast<double>(bands));
    const auto band = [&](int32_t y) {
        return std::min(bands - 1, static_cast<size_t>((static_cast<double>(y) - minY) / bandHeight));
    };
    bandStart.assign(bands + 1, 0);
    // An edge is listed in each band it spans, so one band is enough for a test. Counts go one
    // slot up, and the running sum turns them into start offsets.
    for (size_t i = 0; i < edgeCount; ++i)
        for (size_t b = band(std::min(outline[i].y, outline[i + 1].y)),
                    last = band(std::max(outline[i].y, outline[i + 1].y));
             b <= last; ++b)
            ++bandStart[b + 1];
    for (size_t b = 1; b <= bands; ++b) bandStart[b] += bandStart[b - 1];
    edges.resize(bandStart.back());
    std::vector<uint32_t> fill(bandStart.begin(), bandStart.end() - 1);
    for (size_t i = 0; i < edgeCount; ++i)
        for (size_t b = band(std::min(outline[i].y, outline[i + 1].y)),
                    last = band(std::max(outline[i].y, outline[i + 1].y));
             b <= last; ++b)
            edges[fill[b]++] = static_cast<uint32_t>(i);
}

bool OutlineInside::InOrOn(PlotPoint p) const
{
    // Must come before the division: a negative quotient cannot be cast to size_t.
    if (bandStart.empty() || p.y < minY) return false;
    const size_t b = static_cast<size_t>((static_cast<double>(p.y) - minY) / bandHeight);
    if (b + 1 >= bandStart.size()) return false;
    bool inside = false;
    for (uint32_t k = bandStart[b]; k < bandStart[b + 1]; ++k) {
        const PlotPoint a = outline[edges[k]], c = outline[edges[k] + 1];
        if (Cross(a, c, p) == 0 && p.x >= std::min(a.x, c.x) && p.x <= std::max(a.x, c.x) &&
            p.y >= std::min(a.y, c.y) && p.y <= std::max(a.y, c.y))
            return true;
        // An end level with p counts as below, so a ray through a vertex between two rising edges
        // flips once, and a level edge never does. The sign keeps only crossings to the right of
        // p.
        if ((a.y > p.y) != (c.y > p.y) && (c.y > a.y ? Cross(a, c, p) > 0 : Cross(a, c, p) < 0)) inside = !inside;
    }
    return inside;
}

} // namespace vellum
