#pragma once
// Axis-parallel rectangles: the bounds of points in drawing units, the regions the clipper cuts
// out in single precision, and the preview's world rectangles in double precision.
#include <algorithm>
#include <cstdint>

namespace vellum {

// The closed region from (minX, minY) to (maxX, maxY), edges included.
template <typename T>
struct Rect {
    T minX = 0;
    T minY = 0;
    T maxX = 0;
    T maxY = 0;

    bool operator==(const Rect& o) const
    {
        return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The smallest rectangle holding both.
template <typename T>
Rect<T> Union(const Rect<T>& a, const Rect<T>& b)
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

// Bounds of drawing points: all 0 for no points at all.
using UnitRect = Rect<int32_t>;

} // namespace vellum
