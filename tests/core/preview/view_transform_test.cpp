#include "preview/view_transform.h"

#include <gtest/gtest.h>

using vellum::BlockBoundaries;
using vellum::DragPan;
using vellum::FitRect;
using vellum::PaperWidthUnits;
using vellum::ViewTransform;
using vellum::WheelZoom;
using vellum::WorldPoint;
using vellum::WorldRect;

namespace {

// World position shown for p: pan + zoom * p.
double Shown(float pan, float zoom, double p) { return pan + zoom * p; }

TEST(PaperWidthUnits, IsTheBlockWidthInPlotterUnitsUnrounded)
{
    PlotterSettings settings;
    EXPECT_NEAR(PaperWidthUnits(settings), 47244.094, 0.01);
    settings.resolution = 1016;
    settings.blockWidth = 1.0f;
    EXPECT_NEAR(PaperWidthUnits(settings), 40000.0, 0.01);
}

TEST(ScreenToWorld, PixelsFromTheTopLeftToWorldUnderPanAndZoom)
{
    // 6000 units of paper over 600 pixels: 10 units a pixel, y counted up from the lower edge.
    const struct {
        ViewTransform view;
        int x, y;
        double wx, wy;
    } cases[] = {
        {{0, 0, 1}, 0, 600, 0, 0},
        {{0, 0, 1}, 0, 0, 0, 6000},
        {{0, 0, 1}, 900, 250, 9000, 3500},
        {{-1000, 500, 2.5f}, 120, 450, 880, 400},
        {{-1000, 500, 2.5f}, 0, 600, 400, -200},
    };
    for (const auto& c : cases) {
        // Single precision factors: a few thousandths of a unit off the exact figures.
        const WorldPoint p = ScreenToWorld(c.view, 6000, 1000, 600, c.x, c.y);
        EXPECT_NEAR(p.x, c.wx, 0.005) << c.x << "," << c.y << " at zoom " << c.view.zoom;
        EXPECT_NEAR(p.y, c.wy, 0.005) << c.x << "," << c.y << " at zoom " << c.view.zoom;
    }
}

TEST(ScreenToWorld, WheelKeepsTheWorldPointUnderThePointer)
{
    const double paper = 47244.094;
    ViewTransform view{-2500, 300, 0.8f};
    const WorldPoint before = ScreenToWorld(view, paper, 1024, 713, 321, 457);
    WheelZoom(view, 120, before.x, before.y);
    const WorldPoint after = ScreenToWorld(view, paper, 1024, 713, 321, 457);
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
}

TEST(FitRect, CentresTheRectAndFitsTheTighterDirection)
{
    // A window twice as wide as high; a rect four times as wide as high is fitted by its width.
    const WorldRect rect{1000, 2000, 5000, 3000};
    const ViewTransform view = FitRect(rect, 2000, 1000, false);
    EXPECT_FLOAT_EQ(view.zoom, 1999.0f / 4000);
    EXPECT_NEAR(Shown(view.panX, view.zoom, 3000), 1000, 0.01); // centre x in the window's middle
    EXPECT_NEAR(Shown(view.panY, view.zoom, 2500), 500, 0.01);
}

TEST(FitRect, ShortStripStartsAtTheLeftEdgeWithTheClamp)
{
    // Plot view: a strip of one block, 15748 x 47244, in a window whose height is the paper width.
    const double paper = 47244.094;
    const WorldRect strip{0, 0, 15748, 47244};
    const ViewTransform clamped = FitRect(strip, paper * 1.5, paper, true);
    EXPECT_FLOAT_EQ(clamped.zoom, static_cast<float>((paper - 1) / 47244));
    EXPECT_EQ(clamped.panX, 0);
    EXPECT_GT(FitRect(strip, paper * 1.5, paper, false).panX, 0); // centred without the clamp
}

TEST(FitRect, DegenerateRects)
{
    // A horizontal line is fitted by its length alone; a single point keeps zoom 1, centred.
    const ViewTransform line = FitRect({0, 100, 1000, 100}, 501, 300, false);
    EXPECT_FLOAT_EQ(line.zoom, 0.5f);
    EXPECT_NEAR(Shown(line.panY, line.zoom, 100), 150, 0.01);
    const ViewTransform point = FitRect({40, 60, 40, 60}, 500, 300, false);
    EXPECT_FLOAT_EQ(point.zoom, 1.0f);
    EXPECT_NEAR(Shown(point.panX, point.zoom, 40), 250, 0.01);
}

TEST(WheelZoom, StepsByOneHundredthKeepingThePointUnderThePointer)
{
    ViewTransform view{-500, 200, 1.0f};
    const double wx = 3000, wy = 400;
    const double beforeX = Shown(view.panX, view.zoom, wx), beforeY = Shown(view.panY, view.zoom, wy);
    WheelZoom(view, 120, wx, wy);
    EXPECT_FLOAT_EQ(view.zoom, 1.01f);
    EXPECT_NEAR(Shown(view.panX, view.zoom, wx), beforeX, 0.01);
    EXPECT_NEAR(Shown(view.panY, view.zoom, wy), beforeY, 0.01);
    WheelZoom(view, -120, wx, wy);
    WheelZoom(view, -120, wx, wy);
    EXPECT_FLOAT_EQ(view.zoom, 0.99f);
}

TEST(WheelZoom, NeverGoesBelowOneHundredthNorRightOfTheOrigin)
{
    ViewTransform view{0, 0, 0.015f};
    WheelZoom(view, -1, 100, 100);
    EXPECT_FLOAT_EQ(view.zoom, 0.01f);
    WheelZoom(view, -1, 100, 100);
    EXPECT_FLOAT_EQ(view.zoom, 0.01f);
    // Zooming out about a point right of the origin would push the drawing right: clamped.
    ViewTransform wide{0, 0, 1.0f};
    WheelZoom(wide, -1, 5000, 0);
    EXPECT_EQ(wide.panX, 0);
}

TEST(DragPan, MovesByTheWorldDistanceAndStopsAtTheLeftClamp)
{
    ViewTransform view{-1000, 0, 2.0f};
    DragPan(view, 100, 50, 200, 40); // dragged right 100 and down 10 world units
    EXPECT_FLOAT_EQ(view.panX, -800);
    EXPECT_FLOAT_EQ(view.panY, -20);
    DragPan(view, 0, 0, 1000, 0);
    EXPECT_FLOAT_EQ(view.panX, 0);
}

TEST(BlockBoundaries, OneAtTheEndOfEveryBlockNoneAtTheOrigin)
{
    EXPECT_EQ(BlockBoundaries(6, 15748, -1e9, 1e9, 1000),
              (std::vector<int64_t>{15748, 31496, 47244, 62992, 78740, 94488}));
    EXPECT_TRUE(BlockBoundaries(0, 15748, -1e9, 1e9, 1000).empty());
}

TEST(BlockBoundaries, OnlyThoseInTheWindow)
{
    // Edges count: a boundary on either edge of the range is in it.
    EXPECT_EQ(BlockBoundaries(6, 100, 200, 400, 1000), (std::vector<int64_t>{200, 300, 400}));
    EXPECT_EQ(BlockBoundaries(6, 100, 250.5, 299, 1000), (std::vector<int64_t>{}));
    EXPECT_EQ(BlockBoundaries(6, 100, 550, 1e9, 1000), (std::vector<int64_t>{600}));
    EXPECT_TRUE(BlockBoundaries(6, 100, 700, 800, 1000).empty());
    EXPECT_TRUE(BlockBoundaries(6, 100, 400, 200, 1000).empty());
}

TEST(BlockBoundaries, NeverMoreThanAskedHoweverManyBlocksTheDrawingHas)
{
    // The drawing that once held the window: 2^31 - 1 blocks, all of them in a fitted view.
    const int64_t blocks = 2147483647;
    const std::vector<int64_t> xs = BlockBoundaries(blocks, 15748, 0, double(blocks) * 15748, 1600);
    ASSERT_FALSE(xs.empty());
    EXPECT_LE(xs.size(), 1600u);
    EXPECT_GE(xs.size(), 800u);
    EXPECT_EQ(xs.front(), 15748);
    // Evenly spaced, each on a boundary.
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(xs[i] % 15748, 0) << i;
        if (i > 0) {
            EXPECT_EQ(xs[i] - xs[i - 1], xs[1] - xs[0]) << i;
        }
    }
    // Exactly as many as asked fit without thinning.
    EXPECT_EQ(BlockBoundaries(1600, 10, 0, 1e9, 1600).size(), 1600u);
    EXPECT_EQ(BlockBoundaries(1601, 10, 0, 1e9, 1600).size(), 801u);
}

} // namespace
