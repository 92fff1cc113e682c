/*
 * Thins point lists for display: the scale gives a level, the level a tolerance of a power of two
 * units, never more than one pixel, so 5 units per pixel give level 2 and tolerance 4.
 */
#include "model/view_detail.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr int MAX_LEVEL = 30;
}

int DetailLevel(double unitsPerPixel)
{
    // Negated so that NaN also ends here.
    if (!(unitsPerPixel >= 2)) return 0;
    const int level = static_cast<int>(std::floor(std::log2(unitsPerPixel)));
    return level < MAX_LEVEL ? level : MAX_LEVEL;
}

int32_t DetailTolerance(int level)
{
    return level <= 0 ? 0 : int32_t{1} << (level < MAX_LEVEL ? level : MAX_LEVEL);
}

void ThinPoints(const std::vector<PlotPoint>& in, int32_t tolerance, std::vector<PlotPoint>& out)
{
    out.clear();
    if (in.empty()) return;
    out.push_back(in.front());
    for (size_t i = 1; i + 1 < in.size(); ++i) {
        const PlotPoint& kept = out.back();
        const int64_t dx = std::llabs(static_cast<int64_t>(in[i].x) - kept.x);
        const int64_t dy = std::llabs(static_cast<int64_t>(in[i].y) - kept.y);
        // Measured from the last kept point, so small steps add up until one is kept.
        if (dx >= tolerance || dy >= tolerance) out.push_back(in[i]);
    }
    if (in.size() > 1 && in.back() != out.back()) out.push_back(in.back());
}
