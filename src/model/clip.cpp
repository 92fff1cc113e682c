/*
 * Cuts polylines to the rectangle of a print block. ClipToRect walks the segments and hands the
 * OutCode of one segment's end on as the start of the next; ClipSegment is called just for
 * segments that these codes neither reject nor show to be wholly inside. The visible parts are
 * rounded to units and joined into one piece for as long as they touch.
 */
#include "model/clip.h"

#include "model/polyline.h"
#include "model/units.h"

using vellum::Rect;

namespace vellum {

Rect<float> ClipRegion(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Summed in 64 bits, as x + width may pass the int32_t range.
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(static_cast<int64_t>(x) + width),
            static_cast<float>(static_cast<int64_t>(y) + height)};
}

Rect<float> BlockRegion(int strip, int block, int32_t blockLengthUnits, int32_t blockWidthUnits)
{
    // For block 2 of length 100, x runs from 200 to 301, while block 3 starts at 300.
    return ClipRegion(SaturateToUnit(static_cast<int64_t>(block) * blockLengthUnits),
                      SaturateToUnit(static_cast<int64_t>(strip) * blockWidthUnits),
                      SaturateToUnit(static_cast<int64_t>(blockLengthUnits) + 1),
                      SaturateToUnit(static_cast<int64_t>(blockWidthUnits) + 1));
}

} // namespace vellum

int OutCode(float x, float y, float xmin, float xmax, float ymin, float ymax)
{
    int code = 0;
    // The comparisons are strict, so a point on an edge counts as inside.
    if (x < xmin)
        code |= 1;
    else if (x > xmax)
        code |= 2;
    if (y < ymin)
        code |= 8;
    else if (y > ymax)
        code |= 4;
    return code;
}

bool ClipSegment(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin, float ymax, float& cx1,
                 float& cy1, float& cx2, float& cy2)
{
    int c1 = OutCode(x1, y1, xmin, xmax, ymin, ymax);
    int c2 = OutCode(x2, y2, xmin, xmax, ymin, ymax);
    while (c1 != 0 || c2 != 0) {
        // Both ends lie beyond the same edge, so nothing between them can be visible.
        if (c1 & c2) return false;
        const int code = c1 != 0 ? c1 : c2;
        double x, y;
        // A flag on an axis implies the segment crosses that edge, so the divisor is never 0.
        if (code & 1) {
            // The moved end gets the edge's own value, so this flag is clear at the next OutCode;
            // y may still be outside and take another round. From (0, 0) to (10, 5) with xmin = 4,
            // y becomes 5 * 4 / 10 = 2.
            x = xmin;
            y = y1 + (static_cast<double>(y2) - y1) * (static_cast<double>(xmin) - x1) / (static_cast<double>(x2) - x1);
        } else if (code & 2) {
            x = xmax;
            y = y1 + (static_cast<double>(y2) - y1) * (static_cast<double>(xmax) - x1) / (static_cast<double>(x2) - x1);
        } else if (code & 8) {
            y = ymin;
            x = x1 + (static_cast<double>(x2) - x1) * (static_cast<double>(ymin) - y1) / (static_cast<double>(y2) - y1);
        } else {
            y = ymax;
            x = x1 + (static_cast<double>(x2) - x1) * (static_cast<double>(ymax) - y1) / (static_cast<double>(y2) - y1);
        }
        // If c1 is 0, code holds the nonzero c2, so this comparison tells which end to move.
        if (code == c1) {
            x1 = static_cast<float>(x);
            y1 = static_cast<float>(y);
            c1 = OutCode(x1, y1, xmin, xmax, ymin, ymax);
        } else {
            x2 = static_cast<float>(x);
            y2 = static_cast<float>(y);
            c2 = OutCode(x2, y2, xmin, xmax, ymin, ymax);
        }
    }
    cx1 = x1;
    cy1 = y1;
    cx2 = x2;
    cy2 = y2;
    return true;
}

void CPolyline::ClipToRect(const Rect<float>& region, CPolylineArray& out) const
{
    if (points.size() < 2) return;
    const float xmin = region.minX;
    const float xmax = region.maxX;
    const float ymin = region.minY;
    const float ymax = region.maxY;

    CPolyline piece;
    float px = static_cast<float>(points[0].x);
    float py = static_cast<float>(points[0].y);
    int pcode = OutCode(px, py, xmin, xmax, ymin, ymax);
    for (size_t i = 1; i < points.size(); ++i) {
        const float qx = static_cast<float>(points[i].x);
        const float qy = static_cast<float>(points[i].y);
        const int qcode = OutCode(qx, qy, xmin, xmax, ymin, ymax);
        const bool rejected = (pcode & qcode) != 0;
        // A segment wholly inside needs no clipping: most segments of a block are.
        float sx = px, sy = py, ex = qx, ey = qy;
        const bool visible =
            !rejected && ((pcode | qcode) == 0 || ClipSegment(px, py, qx, qy, xmin, xmax, ymin, ymax, sx, sy, ex, ey));
        // Stepped on before the continue, so that the segment after a hidden one still starts at
        // the right point.
        px = qx, py = qy, pcode = qcode;
        if (!visible) continue;

        // Rounded before the comparison with the piece's last point, so that joins are decided on
        // whole units and not on float remainders.
        const PlotPoint s{vellum::RoundToUnit(sx), vellum::RoundToUnit(sy)};
        const PlotPoint e{vellum::RoundToUnit(ex), vellum::RoundToUnit(ey)};
        if (piece.GetCount() == 0) {
            piece.AddPoint(s.x, s.y);
        } else if (piece.Points().back() != s) {
            // The visible part does not start where the piece ended: a new piece begins.
            out.Add(std::move(piece));
            piece = CPolyline();
            piece.AddPoint(s.x, s.y);
        }
        piece.AddPoint(e.x, e.y);
    }
    // No later segment closes the last piece, so it is handed over here; if nothing was visible it
    // is empty and is dropped.
    if (piece.GetCount() >= 2) out.Add(std::move(piece));
}
