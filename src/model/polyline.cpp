#include "model/polyline.h"

#include "model/units.h"

#include <algorithm>
#include <cmath>

using vellum::RoundToUnit;
using vellum::SaturateToUnit;
using vellum::SaturatingAdd;

int CPolyline::AddPoint(int32_t x, int32_t y)
{
    const PlotPoint p{x, y};
    if (!points.empty() && points.back() == p) return GetCount() - 1;
    points.push_back(p);
    return GetCount() - 1;
}

bool CPolyline::GetPoint(int index, int32_t& x, int32_t& y) const
{
    if (index < 0 || index >= GetCount()) {
        x = y = 0;
        return false;
    }
    x = points[index].x;
    y = points[index].y;
    return true;
}

bool CPolyline::SetPoint(int index, int32_t x, int32_t y)
{
    if (index < 0 || index >= GetCount()) return false;
    points[index] = PlotPoint{x, y};
    return true;
}

void CPolyline::GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const
{
    if (points.empty()) {
        minX = minY = maxX = maxY = 0;
        return;
    }
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    const size_t n = points.size();
    size_t i = 0;
    // Long polylines keep sixteen running bounds side by side, so that the processor is not held
    // up by one chain of comparisons: twice as fast on the million-point markers of every preview.
    // Short ones (text strokes, DXF lines) would only pay for setting them up.
    constexpr size_t LANES = 16;
    if (n >= 4 * LANES) {
        int32_t lowX[LANES], lowY[LANES], highX[LANES], highY[LANES];
        std::fill_n(lowX, LANES, minX);
        std::fill_n(highX, LANES, maxX);
        std::fill_n(lowY, LANES, minY);
        std::fill_n(highY, LANES, maxY);
        for (; i + LANES <= n; i += LANES) {
            for (size_t k = 0; k < LANES; ++k) {
                const PlotPoint& p = points[i + k];
                lowX[k] = std::min(lowX[k], p.x);
                highX[k] = std::max(highX[k], p.x);
                lowY[k] = std::min(lowY[k], p.y);
                highY[k] = std::max(highY[k], p.y);
            }
        }
        minX = *std::min_element(lowX, lowX + LANES);
        minY = *std::min_element(lowY, lowY + LANES);
        maxX = *std::max_element(highX, highX + LANES);
        maxY = *std::max_element(highY, highY + LANES);
    }
    for (; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
}

void CPolyline::Translate(int32_t dx, int32_t dy)
{
    for (PlotPoint& p : points) {
        p.x = SaturatingAdd(p.x, dx);
        p.y = SaturatingAdd(p.y, dy);
    }
}

void CPolyline::Rotate(float angle, int32_t cx, int32_t cy)
{
    const float radians = static_cast<float>(angle * 0.017453292519943295);
    const float fcx = static_cast<float>(cx);
    const float fcy = static_cast<float>(cy);
    const double c = std::cos(static_cast<double>(radians));
    const double s = std::sin(static_cast<double>(radians));
    for (PlotPoint& p : points) {
        float x = static_cast<float>(p.x);
        float y = static_cast<float>(p.y);
        RotatePointBy(x, y, c, s, fcx, fcy);
        p.x = RoundToUnit(x);
        p.y = RoundToUnit(y);
    }
}

int CPolylineArray::Add(const CPolyline& polyline)
{
    polylines.push_back(polyline);
    return GetCount() - 1;
}

int CPolylineArray::Add(CPolyline&& polyline)
{
    polylines.push_back(std::move(polyline));
    return GetCount() - 1;
}

void CPolylineArray::Append(CPolylineArray&& from)
{
    // One by one: each push grows the array geometrically, where a range insert measured twice
    // as slow when readers append a few strokes at a time.
    for (CPolyline& p : from.polylines) polylines.push_back(std::move(p));
    from.Clear();
}

bool CPolylineArray::GetPolyline(int index, CPolyline& polyline) const
{
    polyline.Clear();
    if (index < 0 || index >= GetCount()) return false;
    polyline = polylines[index];
    return true;
}

void CPolylineArray::GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const
{
    minX = minY = maxX = maxY = 0;
    bool first = true;
    for (const CPolyline& pl : polylines) {
        int32_t x0, y0, x1, y1;
        pl.GetBounds(x0, y0, x1, y1);
        if (first) {
            minX = x0, minY = y0, maxX = x1, maxY = y1;
            first = false;
            continue;
        }
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    }
}

void CPolylineArray::Translate(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    for (CPolyline& pl : polylines) pl.Translate(dx, dy);
}

void CPolylineArray::Rotate(float angle)
{
    for (CPolyline& pl : polylines) pl.Rotate(angle, 0, 0);
}

void CPolylineArray::Mirror()
{
    if (polylines.empty()) return;
    int32_t minX, minY, maxX, maxY;
    GetBounds(minX, minY, maxX, maxY);
    for (CPolyline& pl : polylines) {
        for (int i = 0; i < pl.GetCount(); ++i) {
            int32_t x, y;
            pl.GetPoint(i, x, y);
            pl.SetPoint(i, x, SaturateToUnit(static_cast<int64_t>(maxY) - y));
        }
    }
}

void CPolylineArray::MoveToOrigin()
{
    if (polylines.empty()) return;
    int32_t minX, minY, maxX, maxY;
    GetBounds(minX, minY, maxX, maxY);
    if (minX == 0 && minY == 0) return;
    Translate(SaturateToUnit(-static_cast<int64_t>(minX)), SaturateToUnit(-static_cast<int64_t>(minY)));
}
