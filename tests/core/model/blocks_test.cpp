/*
 * Checks how a drawing is counted into print blocks and how its lines are cut at the block edges.
 * LayOutBlocks turns the extents into strips along y and blocks along x, and its blocksPerStrip
 * goes on to BlockCutter, where block k means strip k / perStrip, position k % perStrip.
 * Hand-worked cases pin the counts, regions, out codes and clipped points; the later tests compare
 * ExtractBlock and ForEachPiece with PlainBlockCut, pieces and their order alike. Output lists are
 * treated in two ways: ExtractBlock replaces what its list held, while ClipToRect appends.
 */
#include "model/block_cutter.h"
#include "model/block_layout.h"
#include "model/clip.h"
#include "model/polyline.h"
#include "support/drawing_builders.h"
#include "support/plain_block_cut.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using vellum::BlockCutter;
using vellum::BlockLayout;
using vellum::BlockRegion;
using vellum::ClipRegion;
using vellum::LayOutBlocks;
using vellum::Rect;

namespace {

// Input extents and block size, then the expected counts. The cases are brace lists, so the field
// order matters: length runs along x and gives perStrip, width runs along y and gives strips.
struct CountCase {
    int extentX, extentY;
    int blockLength, blockWidth;
    int strips, perStrip;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CountCase; without it a failing case is shown as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << "extent " << c.extentX << "x" << c.extentY; }

class LayOutBlocksTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(LayOutBlocksTest, SlackOfTenUnitsAddsNoBlock)
{
    const CountCase c = GetParam();
    const CPolylineArray d = MakeDrawing({{{0, 0}, {c.extentX, c.extentY}}});
    const BlockLayout layout = LayOutBlocks(d, c.blockLength, c.blockWidth);
    EXPECT_EQ(layout.strips, c.strips);
    EXPECT_EQ(layout.blocksPerStrip, c.perStrip);
    EXPECT_EQ(layout.blocks, c.strips * c.perStrip);
    // The slack lowers only the counts; the extents are reported in full, so 15758 stays 15758
    // although it is counted as one block of 15748.
    EXPECT_EQ(layout.extentX, c.extentX);
    EXPECT_EQ(layout.extentY, c.extentY);
}

// A count is the extent less ten units, divided by the block size and rounded up. 15758 - 10 =
// 15748 fills one block, 15759 leaves 15749 and needs two, and 47255 - 10 = 47245 needs a second
// strip of 47244. The axes count separately: an extent of 8 along x gives no block per strip while
// 5000 along y still gives 50 strips, so the product is 0.
INSTANTIATE_TEST_SUITE_P(CPolylineArray, LayOutBlocksTest,
                         ::testing::Values(CountCase{15748, 47244, 15748, 47244, 1, 1},
                                           CountCase{15758, 47244, 15748, 47244, 1, 1},
                                           CountCase{15759, 47244, 15748, 47244, 1, 2},
                                           CountCase{31496, 47255, 15748, 47244, 2, 2},
                                           CountCase{8, 5000, 100, 100, 50, 0}, CountCase{20, 5000, 100, 100, 50, 1},
                                           CountCase{0, 5000, 100, 100, 50, 0}));

TEST(LayOutBlocks, CountsStripsTimesBlocksAndNoneForAnEmptyDrawing)
{
    const CPolylineArray d = MakeDrawing({{{0, 0}, {250, 120}}});
    // Along x, 240 / 100 rounds up to 3 blocks; along y, 110 / 50 rounds up to 3 strips; 3 * 3 =
    // 9.
    EXPECT_EQ(LayOutBlocks(d, 100, 50).blocks, 9);
    EXPECT_EQ(LayOutBlocks(CPolylineArray(), 100, 50).blocks, 0);
}

TEST(LayOutBlocks, NonPositiveBlockSizesGiveNoBlocksAndEmptyCuts)
{
    const CPolylineArray d = MakeDrawing({{{0, 0}, {250, 120}}});
    // The pairs hold width first, but LayOutBlocks and BlockCutter take length first. One bad size
    // is enough to bring all three counts to 0, even though the other size is usable.
    for (const auto& [width, length] : std::vector<std::pair<int, int>>{{0, 100}, {50, 0}, {-5, 100}, {50, -1}}) {
        const BlockLayout layout = LayOutBlocks(d, length, width);
        EXPECT_EQ(layout.blocks, 0);
        EXPECT_EQ(layout.strips, 0);
        EXPECT_EQ(layout.blocksPerStrip, 0);
        // The list starts with a line in it, so a count of 0 shows that ExtractBlock empties it
        // even when there is nothing to cut.
        CPolylineArray out = MakeDrawing({{{1, 1}, {2, 2}}});
        BlockCutter(d, length, width, 1).ExtractBlock(0, out);
        EXPECT_EQ(out.GetCount(), 0);
    }
    CPolylineArray out = MakeDrawing({{{1, 1}, {2, 2}}});
    BlockCutter(d, 100, 50, 0).ExtractBlock(0, out); // no block per strip: nothing to cut, no division
    EXPECT_EQ(out.GetCount(), 0);
    // A negative index has to be turned away before it is split into strip and position: in C++ -1
    // / 3 is 0 and -1 % 3 is -1, which would name a place in strip 0.
    BlockCutter(d, 100, 50, 3).ExtractBlock(-1, out);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST(BlockCutter, CutsStripThenPosition)
{
    // Block 4 with three blocks per strip is strip 1, position 1: x 100..201, y 50..101.
    const CPolylineArray d = MakeDrawing({{{0, 75}, {400, 75}}, {{150, 0}, {150, 300}}});
    CPolylineArray out;
    BlockCutter(d, 100, 50, 3).ExtractBlock(4, out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{100, 75}, {201, 75}}, {{150, 50}, {150, 101}}}));
}

TEST(BlockCutter, NeighbouringBlocksShareTheirEdge)
{
    const CPolylineArray d = MakeDrawing({{{0, 10}, {250, 10}}});
    // Regions are one unit longer than the block, so block 0 covers x 0..101 and block 1 covers
    // 100..201, and the line is drawn twice between 100 and 101. The last piece ends at 250, where
    // the line itself ends, not at the region's edge 301.
    const std::vector<std::vector<PointList>> expected = {
        {{{0, 10}, {101, 10}}}, {{{100, 10}, {201, 10}}}, {{{200, 10}, {250, 10}}}};
    const BlockCutter cutter(d, 100, 100, 3);
    for (int k = 0; k < 3; ++k) {
        CPolylineArray out;
        cutter.ExtractBlock(k, out);
        EXPECT_EQ(LinesOf(out), expected[k]) << "block " << k;
    }
    // A line along the shared edge x = 100 belongs to both blocks.
    const CPolylineArray edge = MakeDrawing({{{100, 0}, {100, 50}}});
    const BlockCutter edgeCutter(edge, 100, 100, 3);
    for (int k = 0; k < 2; ++k) {
        CPolylineArray out;
        edgeCutter.ExtractBlock(k, out);
        EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{100, 0}, {100, 50}}})) << "block " << k;
    }
}

TEST(CPolyline, ClipToRectStartsNewPieceWhereVisiblePartJumps)
{
    // The path leaves through x = 101 at y = 10 and comes back at y = 40; its vertical part at x =
    // 150 is wholly outside. Joining both visible runs in one polyline would draw a false stroke
    // down the edge from (101, 10) to (101, 40).
    const CPolyline pl = MakePolyline({{10, 10}, {150, 10}, {150, 40}, {10, 40}});
    CPolylineArray out;
    pl.ClipToRect(ClipRegion(0, 0, 101, 51), out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{10, 10}, {101, 10}}, {{101, 40}, {10, 40}}}));
}

TEST(CPolyline, ClipToRectAppendsAndKeepsWhatOutHeld)
{
    CPolylineArray out = MakeDrawing({{{7, 7}, {8, 8}}});
    // Neither a path wholly outside nor a lone point, even one inside the region, adds a polyline,
    // not even an empty one.
    MakePolyline({{500, 500}, {600, 600}}).ClipToRect(ClipRegion(0, 0, 100, 100), out);
    MakePolyline({{50, 50}}).ClipToRect(ClipRegion(0, 0, 100, 100), out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{7, 7}, {8, 8}}}));
    // A path that leaves and re-enters keeps its inner runs as separate pieces.
    MakePolyline({{10, 10}, {20, 10}, {200, 10}, {200, 20}, {20, 20}, {10, 20}})
        .ClipToRect(ClipRegion(0, 0, 100, 100), out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{
                                {{7, 7}, {8, 8}}, {{10, 10}, {20, 10}, {100, 10}}, {{100, 20}, {20, 20}, {10, 20}}}));
}

TEST(CPolyline, ClipToRectKeepsDiagonalCrossingsRounded)
{
    CPolylineArray out;
    MakePolyline({{-50, -50}, {150, 150}}).ClipToRect(ClipRegion(0, 0, 100, 100), out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{0, 0}, {100, 100}}}));
    out.Clear();
    // The line rises one unit for two along x, so ten units in from x = -10 it meets the edge x =
    // 0 at y = 5. The inner end keeps its own coordinates.
    MakePolyline({{-10, 0}, {20, 15}}).ClipToRect(ClipRegion(0, 0, 100, 100), out);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{0, 5}, {20, 15}}}));
}

TEST(Clipping, OutCodeFlagsAndEdgesInside)
{
    // Bits are 1 for left of the range, 2 for right, 4 for above and 8 for below. A point on an
    // edge counts as inside, and corners combine two bits: left and below is 1 + 8 = 9, right and
    // above is 2 + 4 = 6.
    EXPECT_EQ(OutCode(0, 0, 0, 10, 0, 10), 0);
    EXPECT_EQ(OutCode(10, 10, 0, 10, 0, 10), 0);
    EXPECT_EQ(OutCode(-1, 5, 0, 10, 0, 10), 1);
    EXPECT_EQ(OutCode(11, 5, 0, 10, 0, 10), 2);
    EXPECT_EQ(OutCode(5, 11, 0, 10, 0, 10), 4);
    EXPECT_EQ(OutCode(5, -1, 0, 10, 0, 10), 8);
    EXPECT_EQ(OutCode(-1, -1, 0, 10, 0, 10), 9);
    EXPECT_EQ(OutCode(11, 11, 0, 10, 0, 10), 6);
}

TEST(Clipping, ClipSegmentKeepsDirection)
{
    float x1, y1, x2, y2;
    // The segment runs right to left, and the result does too, from x = 10 to x = 0. Swapped ends
    // would reverse the stroke and break the joining of consecutive segments into one piece.
    ASSERT_TRUE(ClipSegment(20, 5, -10, 5, 0, 10, 0, 10, x1, y1, x2, y2));
    EXPECT_EQ((std::vector<float>{x1, y1, x2, y2}), (std::vector<float>{10, 5, 0, 5}));
    // Both ends lie left of the range, so their out codes share bit 1 and the segment cannot
    // enter. In the next case the codes are 1 and 4 with no shared bit, and only the crossing
    // decides: at x = 0 the line is already at y = 14.5, above 10.
    EXPECT_FALSE(ClipSegment(-5, -5, -1, 20, 0, 10, 0, 10, x1, y1, x2, y2));
    EXPECT_FALSE(ClipSegment(-5, 8, 8, 25, 0, 10, 0, 10, x1, y1, x2, y2)); // passes the corner outside
}

TEST(Clipping, BlockRegionIsOneUnitLargerAndReachesPastTheCoordinateRange)
{
    EXPECT_EQ(BlockRegion(1, 2, 100, 50), (Rect<float>{200, 50, 301, 101}));
    // The start saturates; the far edge is that start plus the size, not clamped a second time.
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    // Position 3 would start at 3000000000, which is past the int32_t range, so the start stops at
    // 2147483647. The far edge needs 64-bit arithmetic, since adding 1000000001 gives 3147483648.
    const Rect<float> far = BlockRegion(0, 3, 1000000000, 1000);
    EXPECT_EQ(far.minX, static_cast<float>(kMax));
    EXPECT_EQ(far.maxX, static_cast<float>(int64_t{kMax} + 1000000001));
    EXPECT_EQ(ClipRegion(-10, 5, 20, 0), (Rect<float>{-10, 5, 10, 5}));
}

} // namespace

TEST(BlockCutter, CutsEveryBlockExactlyAsThePlainCut)
{
    // Pieces inside, across edges, on the shared edges, outside and degenerate.
    const CPolylineArray d = MakeDrawing({{{0, 0}, {250, 120}},
                                          {{100, 0}, {100, 140}},
                                          {{5, 5}, {40, 5}, {40, 45}, {5, 5}},
                                          {{210, 101}, {240, 101}},
                                          {{150, 130}},
                                          {},
                                          {{-20, 60}, {20, 60}, {20, 70}}});
    const BlockLayout layout = LayOutBlocks(d, 100, 50);
    const int total = layout.blocks, perStrip = layout.blocksPerStrip;
    ASSERT_EQ(total, 9);
    const BlockCutter cutter(d, 100, 50, perStrip);
    // Runs one index past either end: -1 and 9 name no block of the layout, and the cutter must
    // still agree with the plain cut there. The line already in got must be gone each time.
    for (int k = -1; k <= total; ++k) {
        CPolylineArray expected, got = MakeDrawing({{{1, 1}, {2, 2}}});
        PlainBlockCut(d, k, expected, 100, 50, perStrip);
        cutter.ExtractBlock(k, got);
        EXPECT_EQ(LinesOf(got), LinesOf(expected)) << "block " << k;
    }
}

TEST(BlockCutter, CutsRandomDrawingsExactlyAsThePlainCutAtAnyBlockSize)
{
    // A fixed seed repeats the same drawings from run to run, so a failing block can be
    // reproduced.
    std::mt19937 random(7);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Block sizes down to a few units, and coordinates far out where the float edges round.
    struct Case {
        int32_t length, width, reach, offset;
    };
    for (const Case& c : {Case{100, 50, 400, 0}, Case{3, 2, 40, 0}, Case{1000, 700, 5000, 0},
                          Case{40, 30, 2000, 1 << 29}, Case{1 << 26, 1 << 26, 2000000000, 0}}) {
        for (int round = 0; round < 20; ++round) {
            CPolylineArray d;
            // Zero polylines are allowed, and so are polylines of one point. An empty drawing
            // gives total and perStrip of 0, yet the loop below still asks for block 0, which
            // covers the case without blocks per strip.
            for (int n = pick(0, 40); n > 0; --n) {
                std::vector<PlotPoint> p;
                for (int i = pick(1, 5); i > 0; --i)
                    p.push_back({c.offset + pick(0, c.reach), c.offset + pick(0, c.reach)});
                d.AddPoints(p);
            }
            d.MoveToOrigin();
            const BlockLayout layout = LayOutBlocks(d, c.length, c.width);
            const int total = layout.blocks, perStrip = layout.blocksPerStrip;
            const BlockCutter cutter(d, c.length, c.width, perStrip);
            for (int k = 0; k <= total; ++k) {
                CPolylineArray expected, got;
                PlainBlockCut(d, k, expected, c.length, c.width, perStrip);
                cutter.ExtractBlock(k, got);
                ASSERT_EQ(LinesOf(got), LinesOf(expected)) << "block " << k << " of length " << c.length;
            }
        }
    }
}

TEST(BlockCutter, CutsTinyBlocksFarOutExactlyAsThePlainCut)
{
    // Blocks of 40 and 1000 units near 2^29, where floats step by 64: the last blocks of one long
    // strip (the first too many to list, the second listed).
    const int32_t far = 1 << 29;
    // The lone point at the origin stretches the extent to the full 2^29, so the blocks are
    // numbered from x = 0 and the other lines fall in the last ones. For length 40 that makes
    // 13421773 blocks, the last starting at 536870880, 32 units short of the far end.
    const CPolylineArray d = MakeDrawing({{{0, 0}},
                                          {{far - 100, 10}, {far - 7, 12}},
                                          {{far - 45, 0}, {far - 44, 20}, {far - 30, 5}},
                                          {{far - 1, 1}, {far, 2}}});
    for (int32_t length : {40, 1000}) {
        const BlockLayout layout = LayOutBlocks(d, length, 100);
        const int total = layout.blocks, strips = layout.strips, perStrip = layout.blocksPerStrip;
        // With a single strip the highest indices are the blocks at the far end of x, which the
        // loop below relies on.
        ASSERT_EQ(strips, 1);
        const BlockCutter cutter(d, length, 100, perStrip);
        for (int k = total - 6; k < total; ++k) {
            CPolylineArray expected, got;
            PlainBlockCut(d, k, expected, length, 100, perStrip);
            cutter.ExtractBlock(k, got);
            EXPECT_EQ(LinesOf(got), LinesOf(expected)) << "block " << k << " of length " << length;
            // Two empty results would also compare equal; the last block holds the end of the
            // drawing, so it must yield something.
            if (k == total - 1) {
                EXPECT_GT(got.GetCount(), 0);
            }
        }
    }
}

// The plot view cuts the full picture polyline by polyline, so that a drawing of many blocks and
// many polylines costs the blocks each polyline reaches; block by block the pieces are the same.
TEST(BlockCutter, PiecesPolylineByPolylineAreThoseOfEveryBlock)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const CPolylineArray d = MakeDrawing({{{0, 0}, {250, 120}},
                                          {{100, 0}, {100, 140}},
                                          {{5, 5}, {40, 5}, {40, 45}, {5, 5}},
                                          {{210, 101}, {240, 101}},
                                          {{150, 130}},
                                          {},
                                          {{-20, 60}, {20, 60}, {20, 70}},
                                          {{299, 149}, {300, 150}},
                                          {{kMax - 10, 0}, {kMax, 10}}});
    for (const int strips : {3, 1}) {
        // Three blocks per strip are set by hand, because the line near the top of the coordinate
        // range would make LayOutBlocks count a huge grid. That line lies beyond all nine blocks
        // and must not be reported under any index.
        const BlockCutter cutter(d, 100, 50, 3);
        std::vector<std::vector<PointList>> got(9);
        // A block can be reported once for several polylines, so pieces are gathered under their
        // index; equality below then also requires them to arrive in drawing order. A failed
        // ASSERT leaves only the lambda, which keeps a bad index from reaching got[k].
        cutter.ForEachPiece(strips, [&got](int k, CPolylineArray& pieces) {
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 9);
            for (const PointList& piece : LinesOf(pieces)) got[k].push_back(piece);
        });
        for (int k = 0; k < 9; ++k) {
            CPolylineArray expected;
            // With one strip only blocks 0 to 2 may get pieces; the expectation for 3 to 8 stays
            // empty although lines do run through them.
            if (k < strips * 3) PlainBlockCut(d, k, expected, 100, 50, 3);
            EXPECT_EQ(got[k], LinesOf(expected)) << strips << " strips, block " << k;
        }
    }
}
