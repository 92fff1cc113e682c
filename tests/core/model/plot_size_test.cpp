#include "model/plot_size.h"
#include "support/drawing_builders.h"

#include <gtest/gtest.h>

#include <limits>

using vellum::CheckPlotSize;
using vellum::CountPieces;
using vellum::DrawingSize;
using vellum::MeasureDrawing;
using vellum::RefusalText;
using vellum::SizeRefusal;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The 125-byte file that once counted 2147483647 blocks and wrote 4.1 GB of pen strokes at the
// origin: points at both ends of the coordinate range.
CPolylineArray CornersDrawing()
{
    return MakeDrawing({{{2147483000, 2147483000}, {kMax, kMax}, {kMin, kMin}, {kMax, kMin}}, {{0, 0}, {kMax, 5}}});
}

TEST(MeasureDrawing, ExtentsAndBlocksInWideIntegers)
{
    const DrawingSize corners = MeasureDrawing(CornersDrawing(), 47244, 15748);
    EXPECT_EQ(corners.extentX, 4294967295);
    EXPECT_EQ(corners.extentY, 4294967295);
    EXPECT_EQ(corners.blocksPerStrip, 272731);
    EXPECT_EQ(corners.stripCount, 90911);
    EXPECT_EQ(corners.blocks, int64_t{272731} * 90911);

    // Blocks of one unit: each count near 2^32, their product saturates.
    const DrawingSize ones = MeasureDrawing(CornersDrawing(), 1, 1);
    EXPECT_EQ(ones.blocksPerStrip, 4294967295);
    EXPECT_EQ(ones.blocks, std::numeric_limits<int64_t>::max());

    // The ten units of slack, as LayOutBlocks counts; no blocks at all for broken sizes.
    const CPolylineArray strip = MakeDrawing({{{0, 0}, {31506, 47244}}});
    EXPECT_EQ(MeasureDrawing(strip, 47244, 15748).blocks, 2);
    EXPECT_EQ(MeasureDrawing(strip, 0, 15748).blocks, 0);
    EXPECT_EQ(MeasureDrawing(strip, 0, 15748).extentX, 31506);
}

TEST(CheckPlotSize, RefusesTheFirstLimitPassedWithItsFigure)
{
    const PlotterSettings defaults;
    PlotterSettings longBlocks;
    longBlocks.blockLength = 100.0f;
    const int32_t longBlock = vellum::BlockLengthUnits(longBlocks);
    PlotterSettings stretched;
    stretched.horzCompensation = 1000.0f;
    PlotterSettings wideStrips;
    wideStrips.blockWidth = 1000.0f;
    wideStrips.vertCompensation = 1000.0f;
    struct Case {
        const char* name;
        CPolylineArray drawing;
        PlotterSettings settings;
        SizeRefusal::Why why;
        int64_t figure;
    };
    const Case cases[] = {
        {"corners", CornersDrawing(), defaults, SizeRefusal::kExtent, 4294967295},
        {"just fits 32 bits wide but too many blocks", MakeDrawing({{{kMin, 0}, {-1, 1000}}}), defaults,
         SizeRefusal::kBlocks, 136366},
        {"100000 blocks", MakeDrawing({{{0, 0}, {15748 * 100000, 1000}}}), defaults, SizeRefusal::kNone, 0},
        {"100001 blocks", MakeDrawing({{{0, 0}, {15748 * 100000 + 11, 1000}}}), defaults, SizeRefusal::kBlocks, 100001},
        // Two strips of 500 blocks of 100 m, laid end to end.
        {"long paper", MakeDrawing({{{0, 0}, {longBlock * 500, 47255}}}), longBlocks, SizeRefusal::kPaperLength,
         int64_t{longBlock} * 1000},
        {"compensated paper", MakeDrawing({{{0, 0}, {15748 * 200, 1000}}}), stretched, SizeRefusal::kPaperLength,
         3149600000},
        {"compensated strip", MakeDrawing({{{0, 0}, {1000, 3000000}}}), wideStrips, SizeRefusal::kPaperWidth,
         3000000000},
        {"a marker of 39 m", MakeDrawing({{{0, 0}, {1535433, 47244}}}), defaults, SizeRefusal::kNone, 0},
    };
    for (const Case& c : cases) {
        const SizeRefusal refusal = CheckPlotSize(c.drawing, c.settings);
        EXPECT_EQ(refusal.why, c.why) << c.name;
        EXPECT_EQ(refusal.figure, c.figure) << c.name;
        EXPECT_EQ(static_cast<bool>(refusal), c.why != SizeRefusal::kNone) << c.name;
    }
}

TEST(CountPieces, BlocksAlongTimesStripsAcrossOfEachSegment)
{
    // Blocks of 100 x 50: a segment inside one block, one across three blocks along, one across
    // two along and two strips, a lone point, and the same off the origin.
    const CPolylineArray d =
        MakeDrawing({{{10, 10}, {20, 20}, {250, 20}, {110, 60}}, {{5, 5}}, {{-150, -10}, {-10, -10}}});
    EXPECT_EQ(CountPieces(d, 50, 100, 1000), 1 + 3 + 4 + 2);
    EXPECT_EQ(CountPieces(d, 50, 100, 5), 6);
    EXPECT_EQ(CountPieces(d, 0, 100, 1000), 0);

    // A block's right and top edges belong to the next block, also left of the origin; a run of
    // segments inside one block stops the count as soon as it passes the limit.
    const CPolylineArray edges = MakeDrawing({{{0, 0}, {99, 49}, {100, 49}, {100, 50}, {-1, 50}, {-100, 99}}});
    EXPECT_EQ(CountPieces(edges, 50, 100, 1000), 1 + 2 + 2 + 3 + 1);
    const CPolylineArray run = MakeDrawing({{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {150, 7}}});
    EXPECT_EQ(CountPieces(run, 50, 100, 1000), 6 + 2);
    EXPECT_EQ(CountPieces(run, 50, 100, 4), 5);
    EXPECT_EQ(CountPieces(run, 50, 100, 6), 7);
}

// A file of a few kilobytes whose lines each run across 100000 blocks: cut into 100 million
// pieces and more, it once held the preview for half a minute.
TEST(CheckPlotSize, LinesCutIntoTooManyPiecesAreRefused)
{
    CPolyline zigzag;
    for (int i = 0; i <= 1000; ++i) zigzag.AddPoint(i % 2 ? 15748 * 100000 : 0, 1000 + i % 3);
    CPolylineArray d;
    d.Add(zigzag);
    const SizeRefusal refusal = CheckPlotSize(d, PlotterSettings{});
    EXPECT_EQ(refusal.why, SizeRefusal::kPieces);
    EXPECT_EQ(RefusalText(refusal),
              "too large to plot: its blocks cut its lines into more than 100000000 pieces, the most a plot may have");
    // Half as many lines are a plot.
    CPolyline half;
    for (int i = 0; i <= 500; ++i) half.AddPoint(i % 2 ? 15748 * 100000 : 0, 1000 + i % 3);
    CPolylineArray fits;
    fits.Add(half);
    EXPECT_FALSE(CheckPlotSize(fits, PlotterSettings{}));
}

TEST(CheckPlotSize, ReasonNamesTheFigureAndTheLimit)
{
    EXPECT_EQ(RefusalText(CheckPlotSize(CornersDrawing(), PlotterSettings{})),
              "too large to plot: the drawing spans 4294967295 units, more than the 2147483647 a plotter takes");
    EXPECT_EQ(RefusalText(SizeRefusal{SizeRefusal::kBlocks, 136367, 100000}),
              "too large to plot: 136367 print blocks, more than the 100000 a plot may have");
    EXPECT_EQ(RefusalText(SizeRefusal{}), "");
}

} // namespace
