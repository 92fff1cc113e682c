#pragma once
// A drawing long enough to keep a slow plotter busy: one block of one zigzag polyline of n
// points, as HP-GL, about 12 bytes a point on the line.
#include <string>

inline std::string ZigzagPlt(int n)
{
    std::string text = "IN;PU0,0;PD";
    for (int i = 1; i < n; ++i) {
        text += std::to_string(i * 3) + "," + std::to_string((i % 2) * 1000 + (i * 7) % 300);
        text += i + 1 < n ? "," : ";PU;";
    }
    return text;
}
