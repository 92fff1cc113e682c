/*
 * Turns arcs, bulge paths, ellipses and splines into points, handed one by one and in curve order
 * to a PointSink. Circles and ellipses are cut into equal steps counted by ArcSegments, while
 * splines are halved by Subdivide where they bend, with the curve given as a function of its
 * parameter. Subdivide leaves out the point it starts from, so its callers send the first point
 * themselves. Nothing is kept between calls.
 */
#include "readers/extended/curves.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

// No curve is cut into more pieces than this, whatever its size against the tolerance.
constexpr int kMaxSegments = 4096;
// Bounds the recursion of Subdivide: one call sends at most 2^16 = 65536 points.
constexpr int kMaxDepth = 16;

inline bool Finite(double v) { return std::isfinite(v); }

// Pieces for a sweep of a circle of radius r so that no chord strays more than tolerance.
int ArcSegments(double radius, double sweep, double tolerance)
{
    // A chord over an angle s strays r * (1 - cos(s / 2)) from its arc; solving that for the
    // tolerance gives the step. For r = 100 and tolerance 0.5 the step is about 0.2001, so a full
    // circle takes 31.4, rounded up to 32 pieces. A radius within the tolerance keeps the
    // quarter-turn step.
    const double r = std::fabs(radius);
    double step = M_PI / 2.0;
    if (r > tolerance && tolerance > 0.0) step = 2.0 * std::acos(1.0 - tolerance / r);
    // When tolerance / r is lost in rounding, acos gives 0, which must not become the divisor
    // below.
    if (!(step > 0.0)) step = M_PI / 2.0;
    // The small subtraction keeps rounding noise from adding a piece when the sweep is a whole
    // number of steps.
    const double pieces = std::ceil(std::fabs(sweep) / step - 1e-9);
    return static_cast<int>(std::clamp(Finite(pieces) ? pieces : 1.0, 1.0, static_cast<double>(kMaxSegments)));
}

double DistanceToChord(Vec p, Vec a, Vec b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // A chord without length has no direction, so the distance to its single point is taken.
    if (length == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// Cuts [t0, t1] of a curve in halves until the middle and quarter points lie within tolerance of
// the chord; sends every point after the first. A quarter point found is the middle of a half:
// it is handed down (mid) rather than found again.
template <class Curve>
void Subdivide(const Curve& at, double t0, Vec p0, double t1, Vec p1, double tolerance, int depth, const PointSink& out,
               const Vec* mid = nullptr)
{
    const double tm = 0.5 * (t0 + t1);
    const Vec pm = mid ? *mid : at(tm);
    bool flat = depth >= kMaxDepth;
    bool firstQuarter = false, secondQuarter = false;
    Vec q1, q3;
    // The first two levels are cut untested, giving at least four pieces: an S-shaped or closed
    // curve can have its middle on or near the chord without being flat.
    if (!flat && depth >= 2) {
        flat = DistanceToChord(pm, p0, p1) <= tolerance;
        if (flat) {
            q1 = at(0.5 * (t0 + tm));
            firstQuarter = true;
            flat = DistanceToChord(q1, p0, p1) <= tolerance;
        }
        if (flat) {
            q3 = at(0.5 * (tm + t1));
            secondQuarter = true;
            flat = DistanceToChord(q3, p0, p1) <= tolerance;
        }
    }
    if (flat) {
        out(p1.x, p1.y);
        return;
    }
    // The first half goes first to keep the points in order. A quarter point is passed on only if
    // it was computed; otherwise the half evaluates its own middle. The pointers refer to locals
    // that outlive both calls.
    Subdivide(at, t0, p0, tm, pm, tolerance, depth + 1, out, firstQuarter ? &q1 : nullptr);
    Subdivide(at, tm, pm, t1, p1, tolerance, depth + 1, out, secondQuarter ? &q3 : nullptr);
}

} // namespace

// The result applies inner first and this one second. Doubling after a move by e = 3 gives e = 6,
// because the inner offset is scaled too.
Affine Affine::Then(const Affine& inner) const
{
    Affine r;
    r.a = a * inner.a + b * inner.c;
    r.b = a * inner.b + b * inner.d;
    r.c = c * inner.a + d * inner.c;
    r.d = c * inner.b + d * inner.d;
    r.e = a * inner.e + b * inner.f + e;
    r.f = c * inner.e + d * inner.f + f;
    return r;
}

// The longer of the images of the two unit vectors: a = 3, d = 2 without shear gives 3.
double Affine::Scale() const { return std::max(std::hypot(a, c), std::hypot(b, d)); }

void FlattenArc(double cx, double cy, double radius, double start, double sweep, double tolerance, const PointSink& out)
{
    if (!Finite(cx) || !Finite(cy) || !Finite(radius) || !Finite(start) || !Finite(sweep)) return;
    int n = ArcSegments(radius, sweep, tolerance);
    // A radius just above the tolerance gives a step near half a turn; two pieces would fold the
    // circle into a line drawn back and forth.
    if (std::fabs(sweep) >= 2.0 * M_PI - 1e-12) n = std::max(n, 4);
    for (int i = 0; i <= n; ++i) {
        const double a = start + sweep * i / n;
        out(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
}

void FlattenBulgePath(const std::vector<BulgeVertex>& v, bool closed, double tolerance, const PointSink& out)
{
    if (v.empty()) return;
    out(v[0].x, v[0].y);
    // Each vertex's bulge shapes the segment that leaves it. A closed path therefore uses the last
    // one on the way back to the first vertex, and an open path ignores it.
    const size_t segments = closed ? v.size() : v.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const BulgeVertex& p = v[i];
        const BulgeVertex& q = v[(i + 1) % v.size()];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double chord = std::hypot(dx, dy);
        if (std::fabs(p.bulge) < 1e-9 || chord == 0.0 || !Finite(p.bulge)) {
            out(q.x, q.y);
            continue;
        }
        // The bulge is the tangent of a quarter of the arc's angle, and its sign gives the
        // direction. From (0,0) to (2,0) a bulge of 1 is a half turn about (1,0) through (1,-1).
        // The distance h is signed, so the centre changes sides of the chord for negative bulges
        // and for arcs beyond a half turn.
        const double theta = 4.0 * std::atan(p.bulge);
        const double h = chord / 2.0 / std::tan(theta / 2.0); // centre's distance from the chord
        const double cx = (p.x + q.x) / 2.0 - dy / chord * h;
        const double cy = (p.y + q.y) / 2.0 + dx / chord * h;
        const double radius = std::hypot(p.x - cx, p.y - cy);
        const double start = std::atan2(p.y - cy, p.x - cx);
        const int n = ArcSegments(radius, theta, tolerance);
        for (int k = 1; k < n; ++k) {
            const double a = start + theta * k / n;
            out(cx + radius * std::cos(a), cy + radius * std::sin(a));
        }
        out(q.x, q.y); // the vertex itself, not a rounded version of it
    }
}

void FlattenEllipse(Vec c, Vec major, double ratio, double start, double end, double tolerance, const PointSink& out)
{
    if (!Finite(ratio) || !Finite(start) || !Finite(end)) return;
    double sweep = end - start;
    while (sweep <= 1e-12) sweep += 2.0 * M_PI;
    sweep = std::min(sweep, 2.0 * M_PI);
    // The major axis turned a quarter turn to the left and scaled: (10,0) with ratio 0.5 gives
    // (0,5). The angles are parameters along these two axes, not directions seen from the centre.
    const Vec minor{-major.y * ratio, major.x * ratio};
    const double r = std::hypot(major.x, major.y);
    const int n = std::max(ArcSegments(r, sweep, tolerance), sweep >= 2.0 * M_PI - 1e-9 ? 4 : 1);
    for (int i = 0; i <= n; ++i) {
        const double t = start + sweep * i / n;
        out(c.x + std::cos(t) * major.x + std::sin(t) * minor.x, c.y + std::cos(t) * major.y + std::sin(t) * minor.y);
    }
}

namespace {

// Evaluates a rational B-spline at a parameter between First() and Last(). The constructor
// replaces knots or weights that do not fit the control points, so evaluation can index without
// checks. It needs at least two control points, which FlattenSpline ensures.
class Nurbs {
public:
    Nurbs(int degree, const std::vector<double>& knots, const std::vector<Vec>& control,
          const std::vector<double>& weights)
        : p(degree), P(control)
    {
        const int n = static_cast<int>(P.size());
        // The degree must stay below the number of control points, and 31 is the most the 32-entry
        // arrays in operator() hold.
        p = std::clamp(p, 1, std::max(1, std::min(n - 1, 31)));
        bool knotsFit = static_cast<int>(knots.size()) == n + p + 1;
        for (size_t i = 1; knotsFit && i < knots.size(); ++i) knotsFit = Finite(knots[i]) && knots[i] >= knots[i - 1];
        // The knots from p to n must also span some length, or there is no curve to walk. The
        // replacement for five points of degree 3 is 0,0,0,0,1,2,2,2,2.
        if (knotsFit && knots[static_cast<size_t>(n)] > knots[static_cast<size_t>(p)]) {
            U = knots;
        } else {
            // Clamped and uniform: the curve starts and ends on its end control points.
            for (int i = 0; i <= n + p; ++i) U.push_back(std::clamp(i - p, 0, n - p));
        }
        W.assign(static_cast<size_t>(n), 1.0);
        if (static_cast<int>(weights.size()) == n) {
            bool positive = true;
            for (double w : weights) positive = positive && w > 0.0 && Finite(w);
            if (positive) W = weights;
        }
    }

    double First() const { return U[static_cast<size_t>(p)]; }
    double Last() const { return U[P.size()]; }
    const std::vector<double>& Knots() const { return U; }
    int Degree() const { return p; }

    Vec operator()(double t) const
    {
        // The span of t: the last of the knots p to n - 1 at or below it, found by halving, so
        // that a spline of millions of control points costs no more a point than a small one.
        const int n = static_cast<int>(P.size());
        int k = p;
        // U[n] is left out of the search, so Last() falls in span n - 1 and k - p to k are valid
        // control points. A NaN keeps k at p.
        if (t == t) k = static_cast<int>(std::upper_bound(U.begin() + p + 1, U.begin() + n, t) - U.begin()) - 1;
        double dx[32], dy[32], dw[32];
        const int q = std::min(p, 31);
        for (int j = 0; j <= q; ++j) {
            const size_t i = static_cast<size_t>(j + k - q);
            dw[j] = W[i];
            dx[j] = P[i].x * W[i];
            dy[j] = P[i].y * W[i];
        }
        for (int r = 1; r <= q; ++r) {
            // Runs downwards because entry j needs entry j - 1 from the previous round.
            for (int j = q; j >= r; --j) {
                const double lo = U[static_cast<size_t>(j + k - q)];
                const double hi = U[static_cast<size_t>(j + 1 + k - r)];
                // Repeated knots make an interval of no width, which would divide by zero.
                const double alpha = hi > lo ? (t - lo) / (hi - lo) : 0.0;
                dx[j] = (1.0 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1.0 - alpha) * dy[j - 1] + alpha * dy[j];
                dw[j] = (1.0 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        }
        if (dw[q] == 0.0) return {dx[q], dy[q]};
        // The blending was done on coordinates multiplied by their weights; dividing by the
        // blended weight brings the point back.
        return {dx[q] / dw[q], dy[q] / dw[q]};
    }

private:
    int p;
    std::vector<Vec> P;
    std::vector<double> U;
    std::vector<double> W;
};

} // namespace

void FlattenSpline(int degree, const std::vector<double>& knots, const std::vector<Vec>& control,
                   const std::vector<double>& weights, const std::vector<Vec>& fit, bool closed, double tolerance,
                   const PointSink& out)
{
    // Control points take precedence; fit points are used only when there are fewer than two of
    // them.
    if (control.size() >= 2) {
        const Nurbs curve(degree, knots, control, weights);
        const double t0 = curve.First(), t1 = curve.Last();
        Vec a = curve(t0);
        out(a.x, a.y);
        // Span by span, so that a knot's corner is never cut across.
        const std::vector<double>& u = curve.Knots();
        double from = t0;
        for (size_t i = 0; i < u.size(); ++i) {
            const double to = std::min(u[i], t1);
            // Skips repeated knots and those before the start: 0,0,0,0,1,2,2,2,2 gives just the
            // spans 0 to 1 and 1 to 2.
            if (to <= from) continue;
            const Vec b = curve(to);
            Subdivide(curve, from, a, to, b, tolerance, 0, out);
            a = b;
            from = to;
            if (from >= t1) break;
        }
        return;
    }
    if (fit.size() < 2) return;
    // Through the fit points: a Catmull-Rom curve, centred on each point's neighbours.
    const size_t n = fit.size();
    const bool loop = closed && n > 2;
    // Neighbours beyond the ends: with four points, index -1 is point 3 on a loop and point 0 on
    // an open curve.
    const auto point = [&](long i) {
        if (loop)
            return fit[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))];
        return fit[static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(n) - 1))];
    };
    out(fit[0].x, fit[0].y);
    const size_t segments = loop ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        const long i = static_cast<long>(s);
        const Vec p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
        const auto at = [&](double t) {
            const double t2 = t * t, t3 = t2 * t;
            // Gives b at t = 0 and c at t = 1, so the curve passes through the fit points; a and d
            // only set the slopes there.
            const auto f = [&](double a, double b, double c, double d) {
                return 0.5 * (2.0 * b + (-a + c) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 +
                              (-a + 3.0 * b - 3.0 * c + d) * t3);
            };
            return Vec{f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
        };
        Subdivide(at, 0.0, p1, 1.0, p2, tolerance, 0, out);
    }
}

} // namespace vellum
