/*
 * Builds a synthetic drawing from a seed, so the same arguments give the same drawing with the
 * same standard library. For each piece it first draws the random shape values, then finds a place
 * on the current shelf, then writes all sizes from those same values, changing little more than
 * the radius. The outline, the hole and the short strokes share one point buffer, which is emptied
 * before each polyline is collected.
 */
#pragma once
// A garment-style graded nest, as pattern CAD programs write one: every piece in several sizes
// laid on one another about the piece's centre, written piece by piece and size by size, each size
// as its closed outline first, then its notches, grain line, dart, drill hole and label strokes.
// Units are 40 to the millimetre; the pieces are shelved in rows across the paper's width.
#include "model/polyline.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

inline CPolylineArray MakeGradedNest(uint32_t seed, int pieces, int sizes, double widthMm = 860)
{
    constexpr double kUnits = 40; // per millimetre
    constexpr double kPi = 3.14159265358979323846;
    std::mt19937 random(seed);
    const auto uniform = [&random](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    CPolylineArray nest;
    std::vector<PlotPoint> points;
    // Takes millimetres and rounds to units, so 2.5 mm becomes 100. It overwrites the shared
    // buffer, so call it only after a collected outline has been handed to the nest.
    const auto add = [&](std::initializer_list<std::pair<double, double>> mm) {
        points.clear();
        for (const auto& [x, y] : mm)
            points.push_back(PlotPoint{static_cast<int32_t>(std::lround(x * kUnits)),
                                       static_cast<int32_t>(std::lround(y * kUnits))});
        nest.AddPoints(points);
    };
    double shelfX = 0, shelfY = 0, shelfLength = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const double radius = uniform(60, 220);
        const int corners = static_cast<int>(uniform(80, 320));
        const double wave = uniform(0.05, 0.2), phase = uniform(0, 2 * kPi);
        const int lobes = static_cast<int>(uniform(2, 6));
        // One offset per corner, shared by all sizes, so that their outlines stay parallel in
        // shape instead of each being ragged in its own way.
        std::vector<double> wobble(corners);
        for (double& w : wobble) w = uniform(-0.01, 0.01);
        const double grown = radius * (1 + 0.05 * sizes); // the largest size's reach
        // With radius 200 and 4 sizes, grown is 240: the first piece moves shelfY to 485, and a
        // second like it would need 965 of 860 mm, so it starts a new shelf at shelfX 485. A piece
        // too wide for an empty shelf is placed all the same.
        if (shelfY + 2 * grown > widthMm) {
            shelfX += shelfLength;
            shelfY = shelfLength = 0;
        }
        const double cx = shelfX + grown, cy = shelfY + grown;
        shelfY += 2 * grown + 5;
        shelfLength = std::max(shelfLength, 2 * grown + 5);
        const std::vector<int> notchAt = {static_cast<int>(uniform(0, corners)), static_cast<int>(uniform(0, corners)),
                                          static_cast<int>(uniform(0, corners))};
        for (int size = 0; size < sizes; ++size) {
            // Steps are linear, not compounded: radius 100 gives 100, 105, 110.
            const double r = radius * (1 + 0.05 * size);
            const auto at = [&](int i, double scale) {
                const double a = 2 * kPi * i / corners;
                const double rr = scale * r * (1 + wave * std::sin(lobes * a + phase) + wobble[i]);
                return std::pair<double, double>{cx + rr * std::cos(a), cy + rr * std::sin(a)};
            };
            points.clear();
            // Runs one past the last corner; the modulo returns to corner 0, which closes the
            // outline on exactly the same point and keeps the wobble index in range.
            for (int i = 0; i <= corners; ++i) {
                const auto [x, y] = at(i % corners, 1.0);
                points.push_back(PlotPoint{static_cast<int32_t>(std::lround(x * kUnits)),
                                           static_cast<int32_t>(std::lround(y * kUnits))});
            }
            nest.AddPoints(points);
            for (int n : notchAt) {
                // From the outline's corner inwards.
                const auto [x, y] = at(n, 1.0);
                const auto [ix, iy] = at(n, 0.96);
                add({{x, y}, {ix, iy}});
            }
            add({{cx - 0.6 * r, cy}, {cx + 0.6 * r, cy}});
            // An arrowhead whose tip is the right end of the grain line.
            add({{cx + 0.4 * r, cy - 0.05 * r}, {cx + 0.6 * r, cy}, {cx + 0.4 * r, cy + 0.05 * r}});
            add({{cx - 0.2 * r, cy + 0.5 * r}, {cx - 0.1 * r, cy + 0.15 * r}, {cx, cy + 0.5 * r}});
            points.clear();
            for (int i = 0; i <= 8; ++i) {
                const double a = 2 * kPi * (i % 8) / 8;
                points.push_back(
                    PlotPoint{static_cast<int32_t>(std::lround((cx - 0.3 * r + 2 * std::cos(a)) * kUnits)),
                              static_cast<int32_t>(std::lround((cy - 0.3 * r + 2 * std::sin(a)) * kUnits))});
            }
            nest.AddPoints(points);
            for (int stroke = 0; stroke < 6; ++stroke) {
                // Strokes are 3 mm wide at a 4 mm pitch, and each size's label sits a further 4 mm
                // up.
                const double x = cx - 0.3 * r + 4 * stroke, y = cy + 0.2 * r + 4 * size;
                add({{x, y}, {x + 3, y + 3}, {x + 3, y}});
            }
        }
    }
    return nest;
}
