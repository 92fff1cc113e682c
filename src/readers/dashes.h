#pragma once
// The dashed line types of the HP-GL readings: every segment is cut on its own, a dash from its
// start, then a 100-unit gap, and so on; a dash never runs past its segment's end.
#include "model/polyline.h"
#include "model/units.h"

#include <algorithm>

namespace vellum {

// Dashes are laid only over the first 2^24 units of a segment (over 400 m at 1000 dpi), where a
// float still counts whole units. Beyond that the dash arithmetic stalls (it would loop for ever
// near 2^31) and a one-line file would turn into millions of dashes; the rest of the segment is
// one piece, so the drawing keeps its extent.
constexpr float kMaxDashedLength = 16777216.0f;
constexpr float kDashGap = 100.0f;

// Calls emit(start, end) for every dash of the points, in order.
template <class Emit>
void CutIntoDashes(PointSpan pts, float dashLength, Emit emit)
{
    const auto round = [](float v) { return RoundToUnit(static_cast<double>(v)); };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const float px = static_cast<float>(pts[i].x);
        const float py = static_cast<float>(pts[i].y);
        const float qx = static_cast<float>(pts[i + 1].x);
        const float qy = static_cast<float>(pts[i + 1].y);
        float ux, uy;
        UnitDirection(px, py, qx, qy, ux, uy);
        const float length = Distance(px, py, qx, qy);
        float d = 0.0f;
        float sx = px, sy = py;
        for (;;) {
            const PlotPoint start{round(sx), round(sy)};
            if (d >= kMaxDashedLength) {
                emit(start, pts[i + 1]);
                break;
            }
            const float dashEnd = d + dashLength;
            const float m = std::min(dashEnd, length);
            emit(start, PlotPoint{round(px + m * ux), round(py + m * uy)});
            d = dashEnd + kDashGap;
            if (d >= length) break;
            sx = px + d * ux;
            sy = py + d * uy;
        }
    }
}

} // namespace vellum
