/*
 * Checks how a zoom, given as drawing units per pixel, becomes a detail level and its tolerance,
 * and how a point list is thinned to such a tolerance.
 */
#include "preview/view_detail.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vellum::DetailLevel;
using vellum::DetailTolerance;
using vellum::ThinPoints;

namespace {

TEST(DetailLevel, KeepsTheToleranceWithinOnePixel)
{
    const double cases[] = {0, 0.5, 1.99, 2, 3.9, 4, 100, 1e6, 1e12};
    for (double unitsPerPixel : cases) {
        const int level = DetailLevel(unitsPerPixel);
        EXPECT_LE(DetailTolerance(level), unitsPerPixel) << unitsPerPixel;
        // and not needlessly fine: the next level would exceed a pixel
        if (level < 30) {
            EXPECT_GT(DetailTolerance(level + 1), unitsPerPixel) << unitsPerPixel;
        }
    }
    EXPECT_EQ(DetailLevel(1.9), 0);
    EXPECT_EQ(DetailTolerance(0), 0);
    EXPECT_EQ(DetailLevel(700), 9);
}

TEST(ThinPoints, KeepsEndsAndEveryPointFarEnoughFromTheLastKept)
{
    const std::vector<PlotPoint> in = {{0, 0}, {3, 1}, {5, 0}, {9, 2}, {10, 10}, {11, 11}, {12, 10}};
    std::vector<PlotPoint> out;
    ThinPoints(in, 5, out);
    // {5, 0} is exactly 5 from {0, 0} and stays, {9, 2} is only 4 further on and goes; {12, 10} is
    // 2 from {10, 10} but stays as the end.
    EXPECT_EQ(out, (std::vector<PlotPoint>{{0, 0}, {5, 0}, {10, 10}, {12, 10}}));
    ThinPoints(in, 0, out);
    EXPECT_EQ(out, in);
}

TEST(ThinPoints, LeftOutPointsLieWithinToleranceOfTheKeptOnes)
{
    std::vector<PlotPoint> in;
    for (int i = 0; i < 500; ++i) in.push_back({i * 7, (i * 37) % 23});
    std::vector<PlotPoint> out;
    ThinPoints(in, 64, out);
    EXPECT_LT(out.size(), in.size() / 4);
    // x grows by 7 a point, so k can only move forward, to the last kept point at or before p.
    size_t k = 0;
    for (const PlotPoint& p : in) {
        while (k + 1 < out.size() && out[k + 1].x <= p.x) ++k;
        EXPECT_LT(std::abs(p.x - out[k].x), 64);
        EXPECT_LT(std::abs(p.y - out[k].y), 64);
    }
}

TEST(ThinPoints, ShortInputs)
{
    // Starts filled, so that an empty input must also clear earlier output.
    std::vector<PlotPoint> out{{1, 1}};
    ThinPoints({}, 8, out);
    EXPECT_TRUE(out.empty());
    ThinPoints({{4, 4}}, 8, out);
    EXPECT_EQ(out, (std::vector<PlotPoint>{{4, 4}}));
    ThinPoints({{0, 0}, {1, 1}, {0, 0}}, 8, out); // a closed speck stays a single point
    EXPECT_EQ(out, (std::vector<PlotPoint>{{0, 0}}));
}

} // namespace
