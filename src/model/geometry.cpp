/*
 * Works out lengths, directions and rotations of single-precision points, with angles counted from
 * the positive x axis towards positive y.
 */
#include "model/polyline.h"

#include <cmath>

float Distance(float x1, float y1, float x2, float y2)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

void UnitDirection(float x1, float y1, float x2, float y2, float& ux, float& uy)
{
    const float d = Distance(x1, y1, x2, y2);
    // Points this close give the direction (0, 0) instead of a division by almost zero.
    if (d < 0.000001f) {
        ux = uy = 0.0f;
        return;
    }
    ux = (x2 - x1) / d;
    uy = (y2 - y1) / d;
}

double DirectionAngle(float x1, float y1, float x2, float y2, bool inDegrees)
{
    const double tolerance = 0.000001;
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    double angle = 0.0;
    if (std::fabs(dx) < tolerance && std::fabs(dy) < tolerance) {
        angle = 0.0;
    } else if (std::fabs(dx) < tolerance) {
        // dy / dx is avoided for a nearly vertical direction: the angle is 90 or 270 degrees.
        angle = dy > 0 ? 1.5707963267948966 : 4.71238898038469;
    } else {
        angle = std::atan(dy / dx);
        // atan gives -90 to 90 degrees. For (-1, 1) it gives -45, and adding 180 makes 135; for
        // (1, -1), adding 360 makes 315.
        if (dx < 0)
            angle += 3.141592653589793;
        else if (dy < 0)
            angle += 6.283185307179586;
    }
    return inDegrees ? angle * 57.29577951308232 : angle;
}

void RotatePoint(float& x, float& y, float angle, float cx, float cy)
{
    vellum::RotatePointBy(x, y, std::cos(static_cast<double>(angle)), std::sin(static_cast<double>(angle)), cx, cy);
}

namespace vellum {

void RotatePointBy(float& x, float& y, double c, double s, float cx, float cy)
{
    // Both results are computed before x is overwritten, because ny needs the old x.
    const double nx = x * c - y * s + (1.0 - c) * cx + s * cy;
    const double ny = x * s + y * c + (1.0 - c) * cy - s * cx;
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
}

} // namespace vellum
