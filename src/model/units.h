#pragma once
// Conversions into drawing units (32-bit plotter steps).
#include <cstdint>
#include <limits>

namespace vellum {

// Nearest integer, halves away from zero, saturated to the 32-bit range; NaN gives 0.
// A huge or broken value in a file or a setting must not turn into undefined behaviour.
inline int32_t RoundToUnit(double v)
{
    if (!(v == v)) return 0;
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Cut towards zero, saturated; the font stroker's rule.
inline int32_t TruncToUnit(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A wide integer clamped into the 32-bit coordinate range.
inline int32_t SaturateToUnit(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Sum of two coordinates, saturated instead of wrapping.
inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    int32_t sum;
    // The overflow check is one flag test, where widening costs a compare on either side.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    return sum;
}

// Drawing units to whole millimetres, as sizes are shown to the operator: units / resolution
// x 25.4 in single precision, halves away from zero.
inline int32_t UnitsToMillimetres(int32_t units, int resolution)
{
    return RoundToUnit(static_cast<double>(static_cast<float>(units) / static_cast<float>(resolution) * 25.4f));
}

} // namespace vellum
