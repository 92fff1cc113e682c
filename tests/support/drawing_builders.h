/*
 * Turns literal point lists into polylines and drawings and back, so a test can state input and
 * expectation in one form.
 */
#pragma once
// Small helpers to write drawings and compare them as plain point lists in tests.
#include "model/polyline.h"

#include <utility>
#include <vector>

using PointList = std::vector<std::pair<int, int>>;

inline CPolyline MakePolyline(const PointList& pts)
{
    CPolyline pl;
    for (const auto& [x, y] : pts) pl.AddPoint(x, y);
    return pl;
}

inline CPolylineArray MakeDrawing(const std::vector<PointList>& lines)
{
    CPolylineArray d;
    for (const auto& l : lines) d.Add(MakePolyline(l));
    return d;
}

inline PointList PointsOf(const CPolyline& pl)
{
    PointList out;
    for (const PlotPoint& p : pl.Points()) out.emplace_back(p.x, p.y);
    return out;
}

// Order counts: the same lines in another sequence compare as different.
inline std::vector<PointList> LinesOf(const CPolylineArray& d)
{
    std::vector<PointList> out;
    for (const CPolyline& pl : d.Polylines()) out.push_back(PointsOf(pl));
    return out;
}
