#pragma once
// Points in a uniform grid of square cells, so that a search for the points near a place looks
// at the few cells about it rather than at every point.
#include "model/polyline.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vellum {

// The bounds of a run of at least one point.
UnitRect BoundsOf(PointSpan points);

// Points in a uniform grid of square cells, stored cell after cell; a point outside the grid
// belongs to the nearest cell.
class PointGrid {
public:
    // About perCell points to a cell over the bounds of points.
    PointGrid(const std::vector<PlotPoint>& points, double perCell);

    int Columns() const { return columns; }
    int Rows() const { return rows; }
    // How far p lies at least from every cell more than r cells from the cell (column, row).
    double Clearance(PlotPoint p, int column, int row, int r) const;
    int Column(int32_t x) const;
    int Row(int32_t y) const;
    size_t Cell(int column, int row) const { return static_cast<size_t>(row) * columns + column; }
    size_t CellCount() const { return start.empty() ? 0 : start.size() - 1; }
    // The points of a cell, by their index in the list the grid was made of; they are the
    // places start[cell] to start[cell + 1] of the grid's list, cell after cell.
    const uint32_t* begin(size_t cell) const { return entries.data() + start[cell]; }
    const uint32_t* end(size_t cell) const { return entries.data() + start[cell + 1]; }
    uint32_t Place(size_t cell) const { return start[cell]; }

    // Hands visit every cell in rings about the cell of p, nearest ring first, until enough(d)
    // answers true after a ring, d being the squared distance that every cell not visited yet
    // lies from p at least.
    template <typename Visit, typename Enough>
    void VisitRings(PlotPoint p, Visit visit, Enough enough) const
    {
        if (CellCount() == 0) return;
        const int column = Column(p.x), row = Row(p.y);
        const int reach = std::max({column, columns - 1 - column, row, rows - 1 - row});
        const auto cell = [&](int c, int w) {
            if (c >= 0 && c < columns && w >= 0 && w < rows) visit(Cell(c, w));
        };
        for (int r = 0; r <= reach; ++r) {
            for (int c = column - r; c <= column + r; ++c) {
                cell(c, row - r);
                if (r > 0) cell(c, row + r);
            }
            for (int w = row - r + 1; w <= row + r - 1; ++w) {
                cell(column - r, w);
                cell(column + r, w);
            }
            const double clearance = Clearance(p, column, row, r);
            if (enough(clearance * clearance)) break;
        }
    }

    static constexpr size_t kMostNearest = 16;
    // The indices of the at most k (up to kMostNearest) points of the list the grid was made of
    // that lie nearest to p, nearest first, leaving out the point of index skip.
    void Nearest(PlotPoint p, size_t k, uint32_t skip, std::vector<uint32_t>& found) const;

private:
    double originX = 0, originY = 0, side = 1;
    int columns = 0, rows = 0;
    std::vector<uint32_t> start;
    std::vector<uint32_t> entries;
    std::vector<PlotPoint> placed; // the points in the order of entries, for searches that read them
};

} // namespace vellum
