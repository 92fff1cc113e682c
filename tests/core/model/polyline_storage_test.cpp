// Where the points of polylines live: a drawing keeps them in blocks of its own, and polylines
// taken out of it, copied or moved, keep their points after the drawing is gone.
#include "model/polyline.h"
#include "support/drawing_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

using vellum::CPolylineList;
using vellum::PointSpan;
using vellum::UnitRect;

namespace {

// n points of a zigzag that starts at (start, -start), no two neighbours equal.
PointList Zigzag(int n, int start)
{
    PointList pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(start + i, (i % 2 ? 1 : -1) * (start + i));
    return pts;
}

// Polylines of many sizes, some far beyond a block of points, and some empty ones.
std::vector<PointList> ManyLines()
{
    std::vector<PointList> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back(Zigzag(i % 13 == 0 ? 0 : 1 + (i * 37) % 300, i));
    lines.push_back(Zigzag(3'000'000, 7));
    lines.push_back(Zigzag(2, 8));
    return lines;
}

TEST(CPolylineArrayStorage, KeepsEveryPointOfManyPolylines)
{
    const std::vector<PointList> lines = ManyLines();
    const CPolylineArray d = MakeDrawing(lines);
    EXPECT_EQ(LinesOf(d), lines);
    const CPolylineArray copy = d;
    EXPECT_EQ(LinesOf(copy), lines);
}

TEST(CPolylineArrayStorage, PolylinesTakenOutOutliveTheDrawing)
{
    CPolyline copied, moved, got;
    {
        CPolylineArray d = MakeDrawing({{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}, {{6, 6}, {7, 7}}});
        copied = d.Polylines()[0];
        moved = std::move(d.Polylines()[1]);
        EXPECT_TRUE(d.GetPolyline(2, got));
    }
    EXPECT_EQ(PointsOf(copied), (PointList{{1, 1}, {2, 2}}));
    EXPECT_EQ(PointsOf(moved), (PointList{{3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(PointsOf(got), (PointList{{6, 6}, {7, 7}}));
}

TEST(CPolylineArrayStorage, ChangingOnePolylineInADrawingLeavesTheOthers)
{
    CPolylineArray d = MakeDrawing({{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}, {{5, 5}}});
    CPolylineList& lines = d.Polylines();
    lines[0].AddPoint(9, 9); // grows out of the drawing's block
    for (int i = 0; i < 100; ++i) lines[1].AddPoint(100 + i, 0);
    lines[2].SetPoint(0, 6, 6);
    lines[2].Clear();
    lines[2].AddPoint(8, 8);
    EXPECT_EQ(PointsOf(lines[0]), (PointList{{1, 1}, {2, 2}, {9, 9}}));
    EXPECT_EQ(lines[1].GetCount(), 102);
    EXPECT_EQ(PointsOf(lines[2]), (PointList{{8, 8}}));
    const CPolylineArray copy = d;
    lines[0].SetPoint(0, -1, -1);
    EXPECT_EQ(PointsOf(copy.Polylines()[0]), (PointList{{1, 1}, {2, 2}, {9, 9}}));
}

TEST(CPolylineArrayStorage, AppendMovesEveryPolylineInOrder)
{
    // A text's few strokes (whose points are copied) and a whole marker (whose blocks move over).
    const std::vector<PointList> first = {{{1, 1}, {2, 2}}, {}};
    for (const std::vector<PointList>& second : {std::vector<PointList>{{{3, 3}, {4, 4}}, {{5, 5}}}, ManyLines()}) {
        CPolylineArray d = MakeDrawing(first);
        CPolylineArray from = MakeDrawing(second);
        CPolyline own = MakePolyline({{5, 5}, {6, 6}});
        from.Add(std::move(own));
        d.Append(std::move(from));
        EXPECT_EQ(from.GetCount(), 0);
        std::vector<PointList> expected = first;
        expected.insert(expected.end(), second.begin(), second.end());
        expected.push_back({{5, 5}, {6, 6}});
        EXPECT_EQ(LinesOf(d), expected);
        d.Add(MakePolyline({{7, 7}, {8, 8}})); // the drawing goes on filling its own block
        EXPECT_EQ(PointsOf(d.Polylines().back()), (PointList{{7, 7}, {8, 8}}));

        CPolylineArray empty;
        empty.Append(std::move(d));
        EXPECT_EQ(empty.GetCount(), static_cast<int>(expected.size()) + 1);
        EXPECT_EQ(d.GetCount(), 0);
    }
}

TEST(CPolylineArrayStorage, AddPointsKeepsRepeats)
{
    CPolylineArray d;
    const PlotPoint pts[] = {{1, 1}, {1, 1}, {2, 2}};
    EXPECT_EQ(d.AddPoints(PointSpan(pts, 3)), 0);
    EXPECT_EQ(d.AddPoints(PointSpan()), 1);
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{1, 1}, {1, 1}, {2, 2}}, {}}));
}

// Bounds of long polylines are worked out several points at a time: the same as one by one, for
// lengths around the point where that starts and with the extremes at either end.
TEST(CPolylineStorage, BoundsOfLongPolylinesMatchAPointByPointScan)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(INT_MIN, INT_MAX);
    for (const int n : {1, 2, 63, 64, 65, 71, 72, 1000, 4099}) {
        std::vector<PlotPoint> pts(static_cast<size_t>(n));
        for (PlotPoint& p : pts) p = PlotPoint{coordinate(random), coordinate(random)};
        for (const int extreme : {0, n - 1}) {
            std::vector<PlotPoint> shifted = pts;
            shifted[static_cast<size_t>(extreme)] = PlotPoint{INT_MIN, INT_MAX};
            CPolylineArray d;
            d.AddPoints(PointSpan(shifted));
            const UnitRect bounds = d.Polylines()[0].Bounds();
            const auto [minX, maxX] = std::minmax_element(
                shifted.begin(), shifted.end(), [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
            const auto [minY, maxY] = std::minmax_element(
                shifted.begin(), shifted.end(), [](const PlotPoint& a, const PlotPoint& b) { return a.y < b.y; });
            EXPECT_EQ(bounds, (UnitRect{minX->x, minY->y, maxX->x, maxY->y})) << n;
        }
    }
}

struct TranslateCase {
    int32_t x, dx;
};

// Translation saturates at either end of the coordinate range and is exact everywhere else.
TEST(CPolylineStorage, TranslateSaturatesAtTheEndsOfTheRange)
{
    const TranslateCase cases[] = {
        {0, 5},          {-5, 5},           {INT_MAX, 1},       {INT_MAX - 1, 1},
        {INT_MIN, -1},   {INT_MIN + 1, -1}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX},
        {1000, INT_MAX}, {-1000, INT_MIN},  {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
    };
    for (const TranslateCase& c : cases) {
        const int64_t wide = static_cast<int64_t>(c.x) + c.dx;
        const int32_t expected = static_cast<int32_t>(std::clamp<int64_t>(wide, INT_MIN, INT_MAX));
        CPolyline pl = MakePolyline({{c.x, c.x}});
        pl.Translate(c.dx, c.dx);
        EXPECT_EQ(PointsOf(pl), (PointList{{expected, expected}})) << c.x << " + " << c.dx;
    }
}

} // namespace
