/*
 * Checks integer polylines, the drawings made of them, and the floating-point helpers for angle,
 * distance and rotation. The transform cases build a drawing from literal points, change it in
 * place and compare point lists or bounds, so order and count matter as well as values.
 * MoveToOrigin and Mirror work from the extremes of the whole drawing, which is why empty
 * polylines and coordinates near the 32-bit limits have cases of their own.
 */
#include "model/polyline.h"
#include "support/drawing_builders.h"

#include <gtest/gtest.h>

#include <limits>

using vellum::UnitRect;

// AddPoint answers the index where the point now stands. A dropped repeat answers the index of the
// point already there, so the return value alone does not tell whether the list grew.
TEST(CPolyline, AddPointSkipsRepeatOfLastPoint)
{
    CPolyline pl;
    EXPECT_EQ(pl.AddPoint(5, 5), 0);
    EXPECT_EQ(pl.AddPoint(5, 5), 0);
    EXPECT_EQ(pl.GetCount(), 1);
    EXPECT_EQ(pl.AddPoint(5, 6), 1);
    EXPECT_EQ(pl.AddPoint(5, 5), 2); // only consecutive repeats are dropped
}

TEST(CPolyline, OutOfRangeIndexesAnswerFalse)
{
    CPolyline pl = MakePolyline({{1, 2}, {3, 4}, {5, 6}});
    // Starting from 9 shows that a failed GetPoint writes zeros instead of leaving its outputs
    // alone.
    int32_t x = 9, y = 9;
    EXPECT_FALSE(pl.GetPoint(3, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(pl.GetPoint(-1, x, y));
    EXPECT_FALSE(pl.SetPoint(3, 7, 7));
    EXPECT_TRUE(pl.SetPoint(2, 7, 7));
    EXPECT_EQ(PointsOf(pl), (PointList{{1, 2}, {3, 4}, {7, 7}}));
}

TEST(CPolyline, RotateRoundsHalvesAwayFromZero)
{
    // 10 * cos 45° is 7.07, which becomes 7. The opposite point gives -7.07 and must become -7,
    // where rounding down would give -8.
    CPolyline a = MakePolyline({{10, 0}});
    a.Rotate(45.0f, 0, 0);
    EXPECT_EQ(PointsOf(a), (PointList{{7, 7}}));
    CPolyline b = MakePolyline({{-10, 0}});
    b.Rotate(45.0f, 0, 0);
    EXPECT_EQ(PointsOf(b), (PointList{{-7, -7}}));
    // The offset from the centre, (10, 0), turns to (0, 10), and adding the centre back gives
    // (100, 110).
    CPolyline c = MakePolyline({{110, 100}});
    c.Rotate(90.0f, 100, 100);
    EXPECT_EQ(PointsOf(c), (PointList{{100, 110}}));
}

TEST(CPolylineArray, CopiesAreIndependent)
{
    CPolyline mine = MakePolyline({{1, 1}, {2, 2}});
    CPolylineArray d;
    EXPECT_EQ(d.Add(mine), 0);
    mine.AddPoint(3, 3);
    // The old point (9, 9) must vanish: GetPolyline replaces the contents of its output and does
    // not append.
    CPolyline got = MakePolyline({{9, 9}});
    EXPECT_TRUE(d.GetPolyline(0, got));
    EXPECT_EQ(PointsOf(got), (PointList{{1, 1}, {2, 2}}));
    EXPECT_FALSE(d.GetPolyline(1, got));
    EXPECT_EQ(got.GetCount(), 0); // emptied even when the index is out of range
}

TEST(CPolylineArray, RotateNinetyThenMoveToOrigin)
{
    CPolylineArray d = MakeDrawing({{{0, 0}, {1000, 0}, {1000, 500}}});
    d.Rotate(90.0f);
    // A quarter turn takes (x, y) to (-y, x), so (1000, 500) lands on (-500, 1000). The drawing
    // now reaches left of zero until MoveToOrigin adds 500 to x.
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 0}, {0, 1000}, {-500, 1000}}}));
    d.MoveToOrigin();
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{500, 0}, {500, 1000}, {0, 1000}}}));
}

TEST(CPolylineArray, MirrorFlipsTopToBottom)
{
    // The largest y is 300 and y becomes 300 - y: 100 turns into 200 and 300 into 0. The flipped
    // drawing therefore rests on y = 0 even though it started at 100.
    CPolylineArray d = MakeDrawing({{{0, 100}, {50, 300}}});
    d.Mirror();
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 200}, {50, 0}}}));
    CPolylineArray empty;
    empty.Mirror();
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(CPolylineArray, EmptyPolylineWidensBoundsToZero)
{
    // A polyline without points counts as lying at (0, 0), which pulls the minimum down from 100
    // to 0. MoveToOrigin then has nothing to shift by, and the visible line stays where it was.
    CPolylineArray d = MakeDrawing({{{100, 100}, {200, 200}}, {}});
    EXPECT_EQ(d.Bounds(), (UnitRect{0, 0, 200, 200}));
    d.MoveToOrigin();
    EXPECT_EQ(LinesOf(d)[0], (PointList{{100, 100}, {200, 200}}));

    EXPECT_EQ(CPolylineArray().Bounds(), (UnitRect{0, 0, 0, 0}));
}

TEST(CPolylineArray, MoveToOriginShiftsByMinimum)
{
    // The minimum is taken over both polylines, here (-50, 20), and subtracted from all points
    // alike, so their relative position survives: (5, 30) becomes (55, 10).
    CPolylineArray d = MakeDrawing({{{-50, 20}, {10, 40}}, {{5, 30}}});
    d.MoveToOrigin();
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 0}, {60, 20}}, {{55, 10}}}));
}

TEST(CPolylineArray, TransformsSaturateInsteadOfOverflowing)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    CPolylineArray d = MakeDrawing({{{kMax - 5, kMin + 5}, {0, 0}}});
    // The first point has only 5 units left in either direction, so it stops at the limits, while
    // (0, 0) takes the full shift. Wrapping around would throw it to the opposite side.
    d.Translate(100, -100);
    EXPECT_EQ(LinesOf(d)[0], (PointList{{kMax, kMin}, {100, -100}}));

    CPolylineArray far = MakeDrawing({{{kMin, kMin}, {kMax, kMax}}});
    far.Rotate(45.0f);
    const UnitRect bounds = far.Bounds();
    EXPECT_LE(bounds.minX, bounds.maxX);
}

// A drawing wider or taller than 32 bits hold cannot lie at the origin. Squeezed against the
// largest coordinate, it once looked small enough to plot and hammered the pen at one point; it
// keeps its true extents instead, so that it is refused for them.
TEST(CPolylineArray, DrawingBeyondThirtyTwoBitsKeepsItsExtents)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    CPolylineArray tall = MakeDrawing({{{kMin, kMin}, {kMax, kMax}, {0, 5}}});
    tall.Mirror(); // flipped within its own range: y becomes maxY + minY - y
    // maxY + minY is -1 over the full range, so 5 becomes -1 - 5 = -6.
    EXPECT_EQ(LinesOf(tall)[0], (PointList{{kMin, kMax}, {kMax, kMin}, {0, -6}}));
    tall.MoveToOrigin();
    EXPECT_EQ(tall.Bounds(), (UnitRect{kMin, kMin, kMax, kMax}));

    // One unit less fits: moved and mirrored exactly, the offset of 2^31 included.
    CPolylineArray fits = MakeDrawing({{{kMin, kMin}, {-1, -1}, {-1000, -20}}});
    // From kMin to -1 the extent is exactly kMax. The shift itself does not fit in int32_t, so it
    // needs wider arithmetic: -1000 + 2147483648 is kMax - 999.
    fits.MoveToOrigin();
    EXPECT_EQ(LinesOf(fits)[0], (PointList{{0, 0}, {kMax, kMax}, {kMax - 999, kMax - 19}}));
    fits.Mirror();
    EXPECT_EQ(LinesOf(fits)[0], (PointList{{0, kMax}, {kMax, 0}, {kMax - 999, 19}}));
}

struct AngleCase {
    float x2, y2;
    double degrees;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AngleCase.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << "to(" << c.x2 << "," << c.y2 << ")"; }

class DirectionAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(DirectionAngleTest, FullTurnFromZero)
{
    const AngleCase c = GetParam();
    // The last argument chooses degrees or radians. Angles run from 0 up to 360, so straight down
    // is 270 and not the -90 that atan2 would give; coinciding points answer 0.
    EXPECT_NEAR(DirectionAngle(0, 0, c.x2, c.y2, true), c.degrees, 1e-9);
    EXPECT_NEAR(DirectionAngle(0, 0, c.x2, c.y2, false), c.degrees / 57.29577951308232, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Geometry, DirectionAngleTest,
                         ::testing::Values(AngleCase{0, -5, 270.0}, AngleCase{-1, -1, 225.0}, AngleCase{1, -1, 315.0},
                                           AngleCase{0, 0, 0.0}, AngleCase{0, 3, 90.0}, AngleCase{-2, 0, 180.0},
                                           AngleCase{1, 1, 45.0}));

TEST(Geometry, DistanceAndUnitDirection)
{
    EXPECT_FLOAT_EQ(Distance(0, 0, 3, 4), 5.0f);
    float ux = 9, uy = 9;
    UnitDirection(1, 1, 4, 5, ux, uy);
    EXPECT_FLOAT_EQ(ux, 0.6f);
    EXPECT_FLOAT_EQ(uy, 0.8f);
    // No direction exists between equal points. The outputs still hold 0.6 and 0.8 from the call
    // above, so this shows they are set to zero and not divided by a length of 0.
    UnitDirection(2, 2, 2, 2, ux, uy);
    EXPECT_EQ(ux, 0.0f);
    EXPECT_EQ(uy, 0.0f);
}

TEST(Geometry, RotatePointAboutCentre)
{
    float x = 2, y = 1;
    // The angle is in radians here, unlike CPolyline::Rotate, which takes degrees. Half a turn
    // about (1, 1) carries (2, 1) to (0, 1), within float error.
    RotatePoint(x, y, 3.14159265f, 1, 1);
    EXPECT_NEAR(x, 0.0f, 1e-5);
    EXPECT_NEAR(y, 1.0f, 1e-5);
}
