/*
 * Checks that reordering a drawing shortens pen-up travel without changing what is drawn. Drawings
 * are reduced to Strokes, which ignore order and direction, so that a block and its reordered copy
 * can be compared directly. ExpectSoundOrder does this for one block and also looks for outlines
 * drawn before their contents, with a slow point-in-outline test of its own as the reference. It
 * runs on random drawings, on fixtures and on a nest, the latter two cut into blocks first. The
 * job tests at the end plot a whole nest both ways and compare the pen paths read back from the
 * output.
 */
#include "output/travel_order.h"

#include "model/block_cutter.h"
#include "model/block_layout.h"
#include "model/plotter_settings.h"
#include "output/outline_inside.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "output_fakes.h"
#include "pen_path.h"
#include "readers/drawing_loader.h"
#include "readers/shx.h"
#include "support/drawing_builders.h"
#include "support/graded_nest.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using vellum::OrderForShortTravel;
using vellum::ShortTravelSteps;
using vellum::TravelOrder;

namespace {

using Segment = std::tuple<int64_t, int64_t, int64_t, int64_t>;

// Every pen-down segment, ends in a fixed order, and the lone points (polylines of one point).
struct Strokes {
    std::vector<Segment> segments;
    std::vector<std::pair<int64_t, int64_t>> dots;

    // Stores the smaller end first, by x and then y, so a line drawn backwards counts as the same
    // stroke: (20, 0) to (10, 0) is kept as (10, 0, 20, 0).
    void Add(int64_t ax, int64_t ay, int64_t bx, int64_t by)
    {
        if (std::tie(bx, by) < std::tie(ax, ay)) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        segments.emplace_back(ax, ay, bx, by);
    }
    // Sorts in place and must run before a comparison, since operator== goes element by element.
    // Duplicates stay, so a stroke drawn twice differs from one drawn once.
    Strokes& Sorted()
    {
        std::sort(segments.begin(), segments.end());
        std::sort(dots.begin(), dots.end());
        return *this;
    }
    bool operator==(const Strokes& o) const { return segments == o.segments && dots == o.dots; }
};

Strokes StrokesOf(const CPolylineArray& d)
{
    Strokes s;
    for (const CPolyline& pl : d.Polylines()) {
        const auto p = pl.Points();
        if (p.size() == 1) s.dots.emplace_back(p[0].x, p[0].y);
        // A polyline of n points gives n - 1 segments and an empty one gives none. A repeated
        // point becomes a segment of no length, which must survive the reordering as well.
        for (size_t i = 1; i < p.size(); ++i) s.Add(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    }
    return s.Sorted();
}

// Positive when p lies to the left of the line from a to b, zero when it is on that line: for (0,
// 0), (10, 0) and (5, 3) it is 10 * 3 - 0 * 5 = 30. The coordinates are widened before subtracting
// so that neither the differences nor the products are computed in 32 bits.
int64_t Cross(PlotPoint a, PlotPoint b, PlotPoint p)
{
    return (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(p.y) - a.y) -
           (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(p.x) - a.x);
}

// Inside the closed outline or on it, by the plain crossing count over all its edges.
bool InOrOn(vellum::PointSpan outline, PlotPoint p)
{
    bool inside = false;
    for (size_t i = 1; i < outline.size(); ++i) {
        const PlotPoint a = outline[i - 1], b = outline[i];
        // A zero cross product only puts p on the endless line through a and b; the range checks
        // confine it to the edge itself.
        if (Cross(a, b, p) == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
            p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y))
            return true;
        // Counts edges that cross the level of p to its right. Comparing with > at both ends gives
        // a corner at that level to one side, so it is not counted twice. In a square from 0 to 10
        // with p at (5, 5), the edge going up at x = 10 gives 50 and flips inside, while the one
        // going down at x = 0 also gives 50 and does not.
        if ((a.y > p.y) != (b.y > p.y) && (b.y > a.y ? Cross(a, b, p) > 0 : Cross(a, b, p) < 0)) inside = !inside;
    }
    return inside;
}

// Four points are the least that enclose anything: three corners and the first one again. A line
// drawn there and back has three and stays open.
bool IsClosed(vellum::PointSpan p) { return p.size() >= 4 && p.front() == p.back(); }

// Tests the points of inner only, and answers true for an empty one, which is why
// InsideFirstBreaches skips empty polylines before asking.
bool WhollyIn(vellum::PointSpan inner, vellum::PointSpan outline)
{
    return std::all_of(inner.begin(), inner.end(), [&](PlotPoint p) { return InOrOn(outline, p); });
}

// The pairs (inner, outline) of the block drawn in the wrong order: an outline before a polyline
// that lies wholly inside it. Two outlines that each lie in the other may go either way.
std::vector<std::pair<uint32_t, uint32_t>> InsideFirstBreaches(const CPolylineArray& block,
                                                               const std::vector<vellum::TravelStep>& steps)
{
    const auto& pls = block.Polylines();
    // A polyline missing from the steps keeps SIZE_MAX and so counts as drawn last, which shows up
    // as a breach if it belongs inside an outline that was taken.
    std::vector<size_t> position(pls.size(), SIZE_MAX);
    for (size_t s = 0; s < steps.size(); ++s) position[steps[s].polyline] = s;
    std::vector<std::pair<uint32_t, uint32_t>> breaches;
    for (uint32_t c = 0; c < pls.size(); ++c) {
        if (!IsClosed(pls[c].Points())) continue;
        for (uint32_t i = 0; i < pls.size(); ++i) {
            if (i == c || pls[i].GetCount() == 0 || !WhollyIn(pls[i].Points(), pls[c].Points())) continue;
            // Exact copies of an outline hold each other, and without this skip one of the two
            // would be reported whichever way they were drawn.
            if (IsClosed(pls[i].Points()) && WhollyIn(pls[c].Points(), pls[i].Points())) continue;
            if (position[i] > position[c]) breaches.emplace_back(i, c);
        }
    }
    return breaches;
}

// Checks one block: the steps take each polyline with points once, the reordered block draws
// the same strokes, and no outline goes before what lies inside it.
void ExpectSoundOrder(const CPolylineArray& block, PlotPoint start, const std::string& what)
{
    SCOPED_TRACE(what);
    const auto steps = ShortTravelSteps(block, start);
    std::vector<uint32_t> taken;
    for (const auto& s : steps) taken.push_back(s.polyline);
    std::sort(taken.begin(), taken.end());
    // Empty polylines are not expected in the steps. Because both lists are sorted, one left out
    // or taken twice makes them differ.
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < block.Polylines().size(); ++i)
        if (block.Polylines()[i].GetCount() > 0) expected.push_back(i);
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(InsideFirstBreaches(block, steps), (std::vector<std::pair<uint32_t, uint32_t>>{}));
    // Reorders a copy, so that the untouched block remains to compare strokes with.
    CPolylineArray ordered = block;
    OrderForShortTravel(ordered, start);
    EXPECT_TRUE(StrokesOf(ordered) == StrokesOf(block));
    // Polylines that meet end to end may be joined, so the count can fall but must not rise.
    EXPECT_LE(ordered.GetCount(), block.GetCount());
}

// Every block of the drawing as the plot job cuts it with the default settings.
void ExpectSoundOrderInEveryBlock(const CPolylineArray& drawing, const std::string& what)
{
    const PlotterSettings settings;
    const int32_t length = vellum::BlockLengthUnits(settings), width = vellum::BlockWidthUnits(settings);
    const vellum::BlockLayout layout = vellum::LayOutBlocks(drawing, length, width);
    const int blocks = layout.blocks;
    // With no blocks the loop below would check nothing and the test would pass.
    ASSERT_GT(blocks, 0) << what;
    const vellum::BlockCutter cutter(drawing, length, width, layout.blocksPerStrip);
    CPolylineArray block;
    for (int k = 0; k < blocks; ++k) {
        cutter.ExtractBlock(k, block);
        ExpectSoundOrder(block, PlotPoint{0, 0}, what + " block " + std::to_string(k + 1));
    }
}

// Small polylines in a small square, so ends often meet and outlines hold others; with repeated
// points, lone points, empty polylines and outlines repeated exactly.
CPolylineArray RandomDrawing(uint32_t seed)
{
    // The seed alone decides the drawing, so the seed named in a failure message is enough to
    // build the same one again.
    std::mt19937 random(seed);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    CPolylineArray d;
    const int count = pick(1, 60);
    for (int n = 0; n < count; ++n) {
        std::vector<PlotPoint> p;
        // Values 3 and 4 both reach the default case, so open lines come up twice as often as each
        // other shape.
        switch (pick(0, 4)) {
        case 0: { // an outline: a rectangle or a ragged closed loop
            const int x = pick(0, 30), y = pick(0, 30), w = pick(1, 20), h = pick(1, 20);
            if (pick(0, 1))
                p = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
            else {
                // Three to eight random corners plus the closing point make at least four points,
                // enough for IsClosed. The loop may cross itself.
                for (int i = pick(3, 8); i > 0; --i) p.push_back({pick(0, 40), pick(0, 40)});
                p.push_back(p.front());
            }
            break;
        }
        case 1: p = {{pick(0, 40), pick(0, 40)}}; break;
        case 2:
            // When nothing has been drawn yet, p stays empty and an empty list is added instead.
            if (d.GetCount() > 0) { // the same as one before
                const auto q = d.Polylines()[pick(0, d.GetCount() - 1)].Points();
                p.assign(q.begin(), q.end());
            }
            break;
        default:
            for (int i = pick(2, 6); i > 0; --i) {
                p.push_back({pick(0, 40), pick(0, 40)});
                if (pick(0, 9) == 0) p.push_back(p.back()); // a repeated point
            }
        }
        d.AddPoints(p);
    }
    return d;
}

TEST(ShortTravel, KeepsStrokesAndInsideFirstOnRandomDrawings)
{
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        const CPolylineArray d = RandomDrawing(seed);
        // The pen's start stays within the square of the drawings, and x and y repeat after 41 and
        // 37 seeds, so no two of the 400 seeds share a start: seed 41 begins at (0, 4).
        ExpectSoundOrder(d, PlotPoint{static_cast<int32_t>(seed % 41), static_cast<int32_t>(seed % 37)},
                         "seed " + std::to_string(seed));
    }
}

TEST(ShortTravel, KeepsStrokesAndInsideFirstOnFixturesAndNests)
{
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    const std::string fixtures = VELLUM_FIXTURES;
    for (const std::string name :
         {"plot/example.plt", "plot/hook.plt", "drawings/label.plt", "drawings/strip.plt", "drawings/piece.dxf",
          "dumps/marker-small.plt", "dumps/marker-small.dxf", "drawings/extended/classic_constructs.plt"}) {
        CPolylineArray d;
        ASSERT_TRUE(vellum::ReadDrawing(fixtures + "/" + name, ReadContext{&font, 1016}, d)) << name;
        ExpectSoundOrderInEveryBlock(d, name);
    }
    ExpectSoundOrderInEveryBlock(MakeGradedNest(7, 12, 5), "graded nest");
}

// The banded test answers as the plain crossing count over all edges, on ragged outlines with
// points on their corners, on their edges, inside and out.
TEST(OutlineInside, AnswersAsThePlainCrossingCount)
{
    std::mt19937 random(5);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        std::vector<PlotPoint> outline;
        // The corners are joined in random order, so these outlines often cross themselves; both
        // tests have to agree on such shapes too.
        for (int i = pick(3, 40); i > 0; --i) outline.push_back({pick(0, 60), pick(0, 60)});
        outline.push_back(outline.front());
        const vellum::OutlineInside inside(outline);
        for (int i = 0; i < 50; ++i) {
            // Every fifth point is one of the outline's own corners. The rest come from a range
            // five units wider than the outline on each side, so some fall clearly outside.
            const PlotPoint p = i % 5 == 0 ? outline[i % outline.size()] : PlotPoint{pick(-5, 65), pick(-5, 65)};
            ASSERT_EQ(inside.InOrOn(p), InOrOn(outline, p)) << "round " << round << " at " << p.x << "," << p.y;
        }
    }
}

TEST(ShortTravel, StartsAtTheEndNearestThePenAndDrawsOnWithoutLifting)
{
    // Two lines meeting at (10, 0), the pen near the far end of the second.
    const CPolylineArray d = MakeDrawing({{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}});
    CPolylineArray ordered = d;
    // The pen is nearest to (20, 0), so the second line goes first and ends at (10, 0). The first
    // line is then drawn backwards from there, and the two become one polyline with the shared
    // point kept once.
    OrderForShortTravel(ordered, PlotPoint{21, 1});
    EXPECT_EQ(LinesOf(ordered), (std::vector<PointList>{{{20, 0}, {10, 0}, {0, 0}}}));
}

TEST(ShortTravel, DrawsAnOutlineAfterWhatLiesInsideEvenWhenNearer)
{
    // The pen starts on the outline; the inner cut and the notch touching the outline go first.
    const CPolylineArray d = MakeDrawing({{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
                                          {{40, 40}, {60, 60}},
                                          {{100, 50}, {90, 50}},
                                          {{200, 0}, {210, 0}}});
    // The outline's first corner is at distance zero from the pen, so choosing by distance alone
    // would draw it first.
    const auto steps = ShortTravelSteps(d, PlotPoint{0, 0});
    ASSERT_EQ(steps.size(), 4u);
    std::vector<uint32_t> order;
    for (const auto& s : steps) order.push_back(s.polyline);
    // Both iterators point into order, so the smaller one is the polyline drawn earlier. The line
    // at x = 200 lies outside the outline and may come anywhere.
    EXPECT_LT(std::find(order.begin(), order.end(), 1u), std::find(order.begin(), order.end(), 0u));
    EXPECT_LT(std::find(order.begin(), order.end(), 2u), std::find(order.begin(), order.end(), 0u));
}

TEST(ShortTravel, OrderNamesReadBack)
{
    TravelOrder order = TravelOrder::kAsDrawn;
    EXPECT_TRUE(vellum::ParseTravelOrder("short", order));
    EXPECT_EQ(order, TravelOrder::kShortest);
    EXPECT_TRUE(vellum::ParseTravelOrder("drawn", order));
    EXPECT_EQ(order, TravelOrder::kAsDrawn);
    // The accepted word is "short"; a longer word that merely begins with it must be refused.
    EXPECT_FALSE(vellum::ParseTravelOrder("shortest", order));
    EXPECT_STREQ(vellum::TravelOrderName(TravelOrder::kShortest), "short");
}

// The nest plotted in an order and an encoding, to a file or to the plotter, read back to the
// pen's path.
struct JobStream {
    Strokes strokes;
    double penUp = 0;
    std::string tail; // the device form's end sequence
};

JobStream PlotNest(TravelOrder order, vellum::OutputEncoding encoding, bool showBlock, bool toDevice)
{
    const CPolylineArray nest = MakeGradedNest(3, 10, 4);
    PlotterSettings settings;
    settings.showBlock = showBlock;
    settings.flowControl = 0;
    const int blocks =
        vellum::LayOutBlocks(nest, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings)).blocks;
    // The first item covers the whole range of blocks and the second asks for block 1 once more,
    // so the job has to carry the order across items.
    const std::vector<PlotItem> items = {PlotItem{"nest.plt", 0, blocks - 1}, PlotItem{"nest.plt", 1, 1, true}};
    // Hands out the same nest whatever the name, so no drawing file has to exist.
    const auto load = [&nest](const std::string&, CPolylineArray& d) {
        d = nest;
        return true;
    };
    std::string stream;
    ScratchDir dir;
    FakeSerialPlotter device;
    CPlotter filePlotter;
    CPlotter& plotter = toDevice ? device.plotter : filePlotter;
    plotter.SetEncoding(vellum::EncodingChoice{encoding, 64});
    plotter.SetOrder(order);
    if (toDevice) {
        vellum::NoProgress progress;
        const auto result = vellum::PlotToDevice(settings, items, plotter, progress, load, nullptr);
        EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
        stream = device.line->written;
    } else {
        const auto out = dir.Path() / "nest.plt";
        const auto result = vellum::PlotToFile(settings, out.string(), items, plotter, load, nullptr);
        EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
        stream = ReadAll(out);
    }
    bool ok = false;
    const auto path = ReadPenPath(stream, ok);
    EXPECT_TRUE(ok);
    JobStream job;
    // The first point is only where the pen starts. The flag on each later point tells whether the
    // move to it draws or merely travels.
    for (size_t i = 1; i < path.size(); ++i) {
        const double dx = static_cast<double>(path[i].x - path[i - 1].x);
        const double dy = static_cast<double>(path[i].y - path[i - 1].y);
        if (path[i].down)
            job.strokes.Add(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y);
        else
            job.penUp += std::sqrt(dx * dx + dy * dy);
    }
    job.strokes.Sorted();
    // The search starts seven characters before the end, so a PU that begins within the last six
    // is passed over and the tail starts at the one before it.
    if (toDevice) job.tail = stream.substr(stream.rfind("PU", stream.size() - 7));
    return job;
}

TEST(ShortTravelJob, DrawsTheSameStrokesWithLessTravelInEveryEncodingAndForm)
{
    // Twelve combinations, each plotted in both orders. The tail is compared as well, since the
    // order must not alter how a device job ends; for files it is empty on both sides.
    for (bool toDevice : {false, true})
        for (bool frames : {false, true})
            for (auto encoding : {vellum::OutputEncoding::kClassic, vellum::OutputEncoding::kCompact,
                                  vellum::OutputEncoding::kPolylineEncoded}) {
                SCOPED_TRACE(std::string(vellum::EncodingChoice::Name(encoding)) + (frames ? " framed" : "") +
                             (toDevice ? " to the plotter" : " to a file"));
                const JobStream drawn = PlotNest(TravelOrder::kAsDrawn, encoding, frames, toDevice);
                const JobStream shortest = PlotNest(TravelOrder::kShortest, encoding, frames, toDevice);
                EXPECT_TRUE(shortest.strokes == drawn.strokes);
                EXPECT_EQ(shortest.tail, drawn.tail);
                // Travel has to fall by more than half, not just a little: 1000 units as drawn
                // must become fewer than 500.
                EXPECT_LT(shortest.penUp, 0.5 * drawn.penUp);
            }
}

} // namespace
