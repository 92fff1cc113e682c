/*
 * Fills a grid over the sheet with pseudo-random closed outlines until the point target is met,
 * and counts the points of a drawing. All variation comes from one generator seeded by the shape,
 * so adding or reordering draws changes every later piece.
 */
#include "gen/marker_gen.h"

#include <cmath>
#include <random>

namespace benchgen {

CPolylineArray MakeMarker(const MarkerShape& shape)
{
    std::mt19937 rng(shape.seed);
    std::uniform_int_distribution<int> pointsPerPiece(200, 2000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    CPolylineArray marker;
    int64_t points = 0;
    // Pieces sit in cells of a grid over the sheet; the grid is sized so the target fits.
    const int64_t pieces = shape.targetPoints / 1100 + 1;
    const int rows = 4;
    // Rounded up so all the pieces have a cell: a million points give 910 pieces and 228 columns.
    const int64_t columns = (pieces + rows - 1) / rows;
    const double cellW = static_cast<double>(shape.lengthUnits) / columns;
    const double cellH = static_cast<double>(shape.widthUnits) / rows;
    for (int64_t i = 0; points < shape.targetPoints; ++i) {
        // Cells fill column by column, so cell 5 is column 1, row 1. If short pieces leave the
        // target unmet, the index wraps and further pieces land on used cells.
        const int64_t cell = i % (columns * rows);
        const double cx = (cell / rows + 0.5) * cellW;
        const double cy = (cell % rows + 0.5) * cellH;
        const double rx = cellW * (0.30 + 0.15 * unit(rng));
        const double ry = cellH * (0.30 + 0.15 * unit(rng));
        const int n = pointsPerPiece(rng);
        // A whole number from 2 to 6, so the wave meets itself where the outline closes.
        const double lobes = 2 + static_cast<int>(unit(rng) * 5);
        const double wobble = 0.05 + 0.1 * unit(rng);
        CPolyline piece;
        piece.Reserve(n + 1);
        for (int k = 0; k < n; ++k) {
            const double t = 2.0 * M_PI * k / n;
            const double r = 1.0 + wobble * std::sin(lobes * t);
            piece.AddPoint(static_cast<int32_t>(cx + rx * r * std::cos(t)),
                           static_cast<int32_t>(cy + ry * r * std::sin(t)));
        }
        int32_t x0, y0;
        piece.GetPoint(0, x0, y0);
        piece.AddPoint(x0, y0);
        points += piece.GetCount();
        marker.Add(std::move(piece));
    }
    return marker;
}

int64_t CountPoints(const CPolylineArray& drawing)
{
    int64_t n = 0;
    for (const CPolyline& pl : drawing.Polylines()) n += pl.GetCount();
    return n;
}

} // namespace benchgen
