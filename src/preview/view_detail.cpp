/*
 * Picks a power-of-two tolerance from the zoom and drops points that lie closer than that to the
 * last one kept.
 */
#include "preview/view_detail.h"

#include <cmath>

namespace {
// 2^30 is the largest power of two an int32_t holds.
constexpr int MAX_LEVEL = 30;
}

namespace vellum {

int DetailLevel(double unitsPerPixel)
{
    // Written as a negation so that NaN also gives level 0.
    if (!(unitsPerPixel >= 2)) return 0;
    // At 5 units per pixel log2 is about 2.3, so level 2 and a tolerance of 4.
    const int level = static_cast<int>(std::floor(std::log2(unitsPerPixel)));
    return level < MAX_LEVEL ? level : MAX_LEVEL;
}

int32_t DetailTolerance(int level) { return level <= 0 ? 0 : int32_t{1} << (level < MAX_LEVEL ? level : MAX_LEVEL); }

void ThinPoints(PointSpan in, int32_t tolerance, std::vector<PlotPoint>& out)
{
    if (tolerance <= 0) {
        out.assign(in.begin(), in.end());
        return;
    }
    out.clear();
    if (in.empty()) return;
    // |d| < tolerance exactly when d + tolerance - 1, taken unsigned, is below 2 * tolerance - 1.
    const uint64_t nearBound = 2 * static_cast<uint64_t>(tolerance) - 1;
    // With tolerance 4 the bound is 7: differences -3 to 3 map to 0 to 6, 4 maps to 7, and -4
    // wraps to a huge value.
    const int64_t shift = tolerance - 1;
    PlotPoint kept = in.front();
    out.push_back(kept);
    const size_t last = in.size() - 1;
    for (size_t i = 1; i < last; ++i) {
        const PlotPoint p = in[i];
        const uint64_t dx = static_cast<uint64_t>(int64_t{p.x} - kept.x + shift);
        const uint64_t dy = static_cast<uint64_t>(int64_t{p.y} - kept.y + shift);
        if (dx >= nearBound || dy >= nearBound) {
            out.push_back(p);
            kept = p;
        }
    }
    if (last > 0 && in[last] != kept) out.push_back(in[last]);
}

} // namespace vellum
