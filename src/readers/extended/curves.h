#pragma once
// Plane geometry for the extended DXF reading: affine placements and curves flattened into
// points that stay within a tolerance of the true curve.
#include <functional>
#include <vector>

namespace vellum {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

// x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    Vec Apply(Vec p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    Vec Linear(Vec v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    // This placement after inner: p -> this(inner(p)).
    Affine Then(const Affine& inner) const;
    // The largest stretch of a length, for tolerances.
    double Scale() const;
    bool IsIdentity() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && e == 0.0 && f == 0.0; }
};

// A polyline vertex; bulge = tan(included angle / 4) of the arc to the next vertex, 0 straight.
struct BulgeVertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};

using PointSink = std::function<void(double x, double y)>;

// Segments straight or bulged; closed adds the segment from the last vertex back to the first.
void FlattenBulgePath(const std::vector<BulgeVertex>& vertices, bool closed, double tolerance, const PointSink& out);

// Arc about (cx, cy) from the start angle through the sweep (radians, counter-clockwise when
// positive), both ends included.
void FlattenArc(double cx, double cy, double radius, double start, double sweep, double tolerance,
                const PointSink& out);

// Ellipse by its centre, the end of its major axis relative to the centre and the ratio of the
// minor axis (negative: the minor axis lies clockwise of the major one), between two parameters
// in radians.
void FlattenEllipse(Vec centre, Vec major, double ratio, double start, double end, double tolerance,
                    const PointSink& out);

// A spline by its control points, knots and weights (rational when weights differ); with too
// few or inconsistent knots a clamped uniform knot vector stands in. Without control points it
// runs through its fit points.
void FlattenSpline(int degree, const std::vector<double>& knots, const std::vector<Vec>& control,
                   const std::vector<double>& weights, const std::vector<Vec>& fit, bool closed, double tolerance,
                   const PointSink& out);

} // namespace vellum
