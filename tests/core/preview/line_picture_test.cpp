#include "preview/line_picture.h"

#include "../../support/plain_block_cut.h"
#include "model/block_layout.h"

#include "../../support/drawing_builders.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using vellum::BlockGrid;
using vellum::LaidOutPicture;
using vellum::LinePicture;
using vellum::ThinnedPicture;

namespace {

using Segment = std::array<float, 4>;

// The picture's segments, each with its lesser end first, as a set.
std::set<Segment> SegmentsOf(const std::vector<float>& v)
{
    std::set<Segment> out;
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        Segment s{v[i], v[i + 1], v[i + 2], v[i + 3]};
        if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
        out.insert(s);
    }
    return out;
}

TEST(LinePicture, SnapsToTheGridAndKeepsEachSegmentOnce)
{
    LinePicture picture(10);
    picture.AddSegment(0, 0, 10, 0);
    picture.AddSegment(12, 1, 1, -2); // the same line backwards once snapped
    picture.AddSegment(3, 3, 4, 4);   // shrinks to a point
    picture.AddSegment(0, 0, 0, 26);
    EXPECT_EQ(picture.Vertices(), (std::vector<float>{0, 0, 10, 0, 0, 0, 0, 30}));

    // Enough segments to make the table grow several times, each added twice.
    LinePicture many(1);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 20000; ++i) many.AddSegment(i, 0, i, 1 + i % 7);
    EXPECT_EQ(many.SegmentCount(), 20000u);
}

TEST(LaidOutPicture, AtOneUnitMatchesTheBlocksCutOneByOne)
{
    // 2 strips of 3 blocks of 100 x 50: pieces inside, across block and strip edges, on the
    // shared edges and a diagonal through several blocks.
    const CPolylineArray d = MakeDrawing({{{0, 0}, {290, 95}},
                                          {{100, 0}, {100, 99}},
                                          {{5, 5}, {40, 5}, {40, 45}, {5, 5}},
                                          {{150, 50}, {250, 50}},
                                          {{210, 60}, {240, 80}, {260, 70}},
                                          {{20, 99}, {280, 99}}});
    BlockGrid grid{100, 50, 0, 0};
    const vellum::BlockLayout layout = vellum::LayOutBlocks(d, 100, 50);
    ASSERT_EQ(layout.blocks, 6);
    grid.stripCount = layout.strips;
    grid.blocksPerStrip = layout.blocksPerStrip;
    ASSERT_EQ(grid.blocksPerStrip, 3);

    std::vector<float> expected;
    for (int k = 0; k < 6; ++k) {
        CPolylineArray block;
        PlainBlockCut(d, k, block, 100, 50, 3);
        const int strip = k / 3;
        block.Translate(strip * 3 * 100, -strip * 50);
        for (const CPolyline& piece : block.Polylines()) {
            const auto& p = piece.Points();
            for (size_t i = 1; i < p.size(); ++i)
                expected.insert(expected.end(), {float(p[i - 1].x), float(p[i - 1].y), float(p[i].x), float(p[i].y)});
        }
    }
    const LinePicture picture = LaidOutPicture(d, grid, 1);
    EXPECT_EQ(SegmentsOf(picture.Vertices()), SegmentsOf(expected));
    EXPECT_EQ(picture.SegmentCount(), SegmentsOf(expected).size());
}

TEST(LaidOutPicture, ThinsAndSnapsToTheTolerance)
{
    // A wavy line of a point every 4 units across two blocks of one strip.
    PointList wave;
    for (int x = 0; x <= 1000; x += 4) wave.emplace_back(x, 100 + (x / 4) % 5);
    const CPolylineArray d = MakeDrawing({wave});
    const BlockGrid grid{600, 200, 1, 2};
    const LinePicture picture = LaidOutPicture(d, grid, 64);
    EXPECT_LT(picture.SegmentCount(), wave.size() / 8);
    for (float v : picture.Vertices()) EXPECT_EQ(static_cast<int>(v) % 64, 0) << v;
    const std::set<Segment> segments = SegmentsOf(picture.Vertices());
    EXPECT_EQ(segments.begin()->at(0), 0);
    EXPECT_EQ(segments.rbegin()->at(2), 1024);
    // Snapped ends stay within half the grid of the line at y 100 to 104.
    for (const Segment& s : segments) {
        EXPECT_EQ(s[1], 128);
        EXPECT_EQ(s[3], 128);
    }

    // The cut at the block edge x = 600 falls inside one grid step and snaps away: the same
    // picture as the drawing thinned whole.
    EXPECT_EQ(ThinnedPicture(d, 64).Vertices(), picture.Vertices());
    EXPECT_EQ(LaidOutPicture(d, BlockGrid{}, 64).SegmentCount(), 0u);
}

// A segment across a run of blocks of one strip is cut once for the run: along a strip the blocks
// lie where they were, and at a coarse level the cuts at their edges snap away. Cut block by block,
// 10000 such segments across 95000 blocks took half a minute.
TEST(LaidOutPicture, SegmentAcrossManyBlocksOfAStripIsTheSegmentItself)
{
    const CPolylineArray d = MakeDrawing({{{0, 10}, {1000 * 100, 30}, {64, 40}}});
    const BlockGrid grid{100, 50, 1, 1000};
    EXPECT_EQ(LaidOutPicture(d, grid, 64).Vertices(), ThinnedPicture(d, 64).Vertices());
    EXPECT_EQ(LaidOutPicture(d, grid, 64).SegmentCount(), 2u);

    // Across two strips, one piece in each, the second laid after the first strip's 1000 blocks.
    const CPolylineArray tall = MakeDrawing({{{0, 0}, {64000, 90}}});
    const LinePicture two = LaidOutPicture(tall, BlockGrid{100, 50, 2, 1000}, 64);
    ASSERT_EQ(two.SegmentCount(), 2u);
    const std::set<Segment> segments = SegmentsOf(two.Vertices());
    EXPECT_EQ(segments.begin()->at(0), 0);
    EXPECT_GE(segments.rbegin()->at(0), 100000);
}

} // namespace
