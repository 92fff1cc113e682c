#include "plotlist/plot_list.h"
#include "readers/drawing_loader.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

using vellum::PlotList;
using vellum::PlotListRow;

namespace {

// At the default settings (1000 dpi) a block is 15748 units along the paper and 47244 across.
constexpr int kBlockLength = 15748;
constexpr int kBlockWidth = 47244;
// 11 units over two blocks along and one across: three blocks along, two strips, about 800 x 1200 mm.
constexpr int kMarkerX = 2 * kBlockLength + 11;
constexpr int kMarkerY = kBlockWidth + 11;

// Drawings by name, each one line from the origin to its extents, loaded the way the plot folder
// loads: turned, mirrored, moved to the origin. Any other name reads as an empty drawing.
class FakeFolder {
public:
    std::map<std::string, std::pair<int, int>> extents;
    int loads = 0;

    vellum::ListedDrawingLoader Loader()
    {
        return [this](const std::string& name, bool turned, bool mirrored,
                      CPolylineArray& drawing) -> vellum::DrawingRead {
            ++loads;
            drawing.Clear();
            const auto found = extents.find(name);
            if (found == extents.end()) return false;
            drawing = MakeDrawing({{{0, 0}, {found->second.first, found->second.second}}});
            if (turned) drawing.Rotate(90.0f);
            if (mirrored) drawing.Mirror();
            drawing.MoveToOrigin();
            return true;
        };
    }
};

vellum::PlotFolderPathOf InFolder(const std::string& folder)
{
    return [folder](const std::string& name) { return folder + "/" + name; };
}

// The row as the list shows it: total, begin, stop, turned, mirrored, width and height.
struct Shown {
    int total, begin, stop;
    bool turned, mirrored;
    int widthMm, heightMm;
    bool operator==(const Shown& o) const
    {
        return total == o.total && begin == o.begin && stop == o.stop && turned == o.turned && mirrored == o.mirrored &&
               widthMm == o.widthMm && heightMm == o.heightMm;
    }
};

void PrintTo(const Shown& s, std::ostream* os)
{
    *os << s.total << " blocks " << s.begin << ".." << s.stop << (s.turned ? " turned" : "")
        << (s.mirrored ? " mirrored" : "") << " " << s.widthMm << " x " << s.heightMm;
}

Shown ShownOf(const PlotListRow& row)
{
    return {row.totalBlocks, row.beginBlock, row.stopBlock, row.turned, row.mirrored, row.widthMm, row.heightMm};
}

class PlotListTest : public ::testing::Test {
protected:
    PlotListTest()
    {
        folder.extents["marker.plt"] = {kMarkerX, kMarkerY};
        folder.extents["small.plt"] = {1000, 500};
    }
    size_t Add(const std::string& name) { return list.Add(name, settings, folder.Loader()); }

    FakeFolder folder;
    PlotterSettings settings;
    PlotList list;
};

TEST_F(PlotListTest, AddComputesBlocksRangeAndSize)
{
    struct Case {
        const char* name;
        std::pair<int, int> extents; // {0, 0}: not in the folder
        Shown shown;
    };
    const Case cases[] = {
        {"marker.plt", {kMarkerX, kMarkerY}, {6, 1, 6, false, false, 800, 1200}},
        // Ten units over a block open no new one, eleven do.
        {"ten-over.plt", {2 * kBlockLength + 10, 100}, {2, 1, 2, false, false, 800, 3}},
        {"eleven-over.plt", {2 * kBlockLength + 11, 100}, {3, 1, 3, false, false, 800, 3}},
        {"short.plt", {11, 100}, {1, 1, 1, false, false, 0, 3}},
        // Nothing readable: no blocks, so the range starts at 0 too.
        {"missing.plt", {0, 0}, {0, 0, 0, false, false, 0, 0}},
    };
    for (const Case& c : cases) {
        if (c.extents.first != 0) folder.extents[c.name] = c.extents;
        const size_t row = Add(c.name);
        ASSERT_EQ(row, list.Count() - 1) << c.name;
        EXPECT_EQ(list.Row(row).name, c.name);
        EXPECT_EQ(ShownOf(list.Row(row)), c.shown) << c.name;
    }
}

TEST_F(PlotListTest, AddingAgainRefreshesTheRowKeepingTurnAndMirror)
{
    Add("small.plt");
    Add("marker.plt");
    CPolylineArray drawing;
    list.Rotate(1, settings, folder.Loader(), drawing);
    list.Mirror(1);
    ASSERT_TRUE(list.SetBlockRange(1, 2, 3));

    EXPECT_EQ(Add("marker.plt"), 1u);
    ASSERT_EQ(list.Count(), 2u);
    // Loaded turned and mirrored again, and the range is the whole drawing once more.
    EXPECT_EQ(ShownOf(list.Row(1)), (Shown{4, 1, 4, true, true, 1200, 800}));

    // Names are told apart as the file system does: another spelling is another file.
    folder.extents["MARKER.plt"] = {1000, 500};
    EXPECT_EQ(Add("MARKER.plt"), 2u);
    EXPECT_EQ(ShownOf(list.Row(2)), (Shown{1, 1, 1, false, false, 25, 13}));
    EXPECT_EQ(list.Find("MARKER.plt"), 2u);
    EXPECT_EQ(list.Find("Marker.plt"), std::nullopt);
}

TEST_F(PlotListTest, RotateRecomputesAndHandsOverTheDrawingMirrorKeepsTheRange)
{
    Add("marker.plt");
    ASSERT_TRUE(list.SetBlockRange(0, 2, 5));

    CPolylineArray drawing;
    ASSERT_TRUE(list.Rotate(0, settings, folder.Loader(), drawing));
    EXPECT_EQ(ShownOf(list.Row(0)), (Shown{4, 1, 4, true, false, 1200, 800}));
    CPolylineArray turned;
    folder.Loader()("marker.plt", true, false, turned);
    EXPECT_EQ(LinesOf(drawing), LinesOf(turned));

    ASSERT_TRUE(list.SetBlockRange(0, 2, 3));
    ASSERT_TRUE(list.Rotate(0, settings, folder.Loader(), drawing));
    EXPECT_EQ(ShownOf(list.Row(0)), (Shown{6, 1, 6, false, false, 800, 1200}));

    ASSERT_TRUE(list.SetBlockRange(0, 2, 5));
    const int loadsBefore = folder.loads;
    ASSERT_TRUE(list.Mirror(0));
    EXPECT_EQ(ShownOf(list.Row(0)), (Shown{6, 2, 5, false, true, 800, 1200}));
    EXPECT_EQ(folder.loads, loadsBefore);
    ASSERT_TRUE(list.Mirror(0));
    EXPECT_FALSE(list.Row(0).mirrored);

    EXPECT_FALSE(list.Rotate(1, settings, folder.Loader(), drawing));
    EXPECT_FALSE(list.Mirror(1));
}

TEST_F(PlotListTest, BlockRangeIsTakenOnlyWithinOneToTheTotal)
{
    Add("marker.plt");  // 6 blocks
    Add("missing.plt"); // none
    struct Case {
        size_t row;
        int begin, stop;
        bool taken;
    };
    const Case cases[] = {
        {0, 1, 6, true},  {0, 2, 4, true},  {0, 3, 3, true},  {0, 0, 2, false}, {0, -1, 2, false},
        {0, 4, 3, false}, {0, 2, 7, false}, {1, 0, 0, false}, {1, 1, 1, false}, {2, 1, 1, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(list.SetBlockRange(0, 1, 6));
        EXPECT_EQ(list.SetBlockRange(c.row, c.begin, c.stop), c.taken) << c.row << ": " << c.begin << ".." << c.stop;
        if (c.row >= list.Count()) continue;
        const PlotListRow& row = list.Row(c.row);
        if (c.taken) {
            EXPECT_EQ(row.beginBlock, c.begin);
            EXPECT_EQ(row.stopBlock, c.stop);
        } else {
            EXPECT_EQ(row.beginBlock, c.row == 0 ? 1 : 0) << c.begin << ".." << c.stop;
            EXPECT_EQ(row.stopBlock, c.row == 0 ? 6 : 0) << c.begin << ".." << c.stop;
        }
        EXPECT_EQ(row.totalBlocks, c.row == 0 ? 6 : 0);
    }
}

TEST_F(PlotListTest, RecomputeAppliesNewBlockSizesToEveryRowAndResetsRanges)
{
    Add("marker.plt");
    Add("small.plt");
    CPolylineArray drawing;
    list.Rotate(1, settings, folder.Loader(), drawing);
    ASSERT_TRUE(list.SetBlockRange(0, 2, 5));

    // Blocks of 0.8 m along the paper: the marker is two blocks along, four in all.
    settings.blockLength = 0.8f;
    list.Recompute(settings, folder.Loader());
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(ShownOf(list.Row(0)), (Shown{4, 1, 4, false, false, 800, 1200}));
    EXPECT_EQ(ShownOf(list.Row(1)), (Shown{1, 1, 1, true, false, 13, 25}));

    // The resolution changes the units per block and the millimetres per unit alike.
    settings.resolution = 500;
    list.Recompute(settings, folder.Loader());
    // 15748 units along and 23622 across; 31507 x 47255 units are 1600.56 x 2400.55 mm.
    EXPECT_EQ(ShownOf(list.Row(0)), (Shown{9, 1, 9, false, false, 1601, 2401}));
}

TEST_F(PlotListTest, ItemsAreZeroBasedWithTheirFullPaths)
{
    Add("small.plt");
    Add("marker.plt");
    Add("missing.plt");
    ASSERT_TRUE(list.SetBlockRange(1, 3, 5));
    list.Mirror(1);

    const std::vector<PlotItem> items = list.Items(InFolder("/plots"));
    ASSERT_EQ(items.size(), 3u);
    const struct {
        const char* path;
        int first, last;
        bool rotate, mirror;
    } expected[] = {
        {"/plots/small.plt", 0, 0, false, false},
        {"/plots/marker.plt", 2, 4, false, true},
        {"/plots/missing.plt", -1, -1, false, false},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].path, expected[i].path);
        EXPECT_EQ(items[i].firstBlock, expected[i].first) << i;
        EXPECT_EQ(items[i].lastBlock, expected[i].last) << i;
        EXPECT_EQ(items[i].rotate, expected[i].rotate) << i;
        EXPECT_EQ(items[i].mirror, expected[i].mirror) << i;
    }
}

TEST_F(PlotListTest, RowsAreFoundByExactPathAndRemovedByIndex)
{
    Add("small.plt");
    Add("marker.plt");
    const vellum::PlotFolderPathOf pathOf = InFolder("/plots");
    EXPECT_EQ(list.FindPath("/plots/marker.plt", pathOf), 1u);
    EXPECT_EQ(list.FindPath("/plots/MARKER.plt", pathOf), std::nullopt);
    EXPECT_EQ(list.FindPath("/other/marker.plt", pathOf), std::nullopt);

    EXPECT_FALSE(list.Remove(2));
    ASSERT_TRUE(list.Remove(0));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Row(0).name, "marker.plt");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

// A plot from the origin that is blocks blocks long, on one strip.
std::string PlotOfBlocks(int blocks) { return "PU0,0;PD" + std::to_string((blocks - 1) * kBlockLength + 11) + ",100;"; }

void SetModified(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file that changed after it was put on the list (still being written when it was added,
// exported again, replaced) is counted again before the plot, so that the plot covers the file as
// it now is; the rows that were are returned. Files as they were are not read again.
TEST(PlotListRecount, ChangedFilesAreCountedAgainBeforeAPlot)
{
    ScratchDir scratch;
    const std::string folder = scratch.Path().string();
    // Every file is written with one modification time, so that only what a case changes tells.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << text;
        SetModified(folder + "/" + name, 1'000'000);
    };
    int loads = 0;
    const vellum::ListedDrawingLoader load = [&](const std::string& name, bool turned, bool mirrored,
                                                 CPolylineArray& drawing) {
        ++loads;
        return vellum::LoadDrawing(folder + "/" + name, ReadContext{}, vellum::Orientation{turned, mirrored}, drawing);
    };
    const struct {
        const char* name;
        int blocksBefore;
        std::pair<int, int> range; // {0, 0}: the whole drawing
        std::function<void(const std::string& path)> change;
        Shown after;
    } cases[] = {
        {"grown.plt",
         3,
         {0, 0},
         [&](const std::string&) { write("grown.plt", PlotOfBlocks(5) + "PU;"); },
         {5, 1, 5, false, false, 1600, 3}},
        {"chosen.plt",
         3,
         {2, 3},
         [&](const std::string&) { write("chosen.plt", PlotOfBlocks(5) + "PU;"); },
         {5, 2, 3, false, false, 1600, 3}},
        // The chosen range no longer fits: the whole new drawing.
        {"shrunk.plt",
         5,
         {4, 5},
         [&](const std::string&) { write("shrunk.plt", PlotOfBlocks(3) + "PU;"); },
         {3, 1, 3, false, false, 800, 3}},
        // Rewritten at the same size: its modification time tells.
        {"touched.plt",
         3,
         {0, 0},
         [](const std::string& path) { SetModified(path, 2'000'000); },
         {3, 1, 3, false, false, 800, 3}},
        // Another file of the same size and time put in its place: its identity tells.
        {"replaced.plt",
         3,
         {0, 0},
         [&](const std::string& path) {
             write("new.plt", PlotOfBlocks(3));
             std::filesystem::rename(folder + "/new.plt", path);
         },
         {3, 1, 3, false, false, 800, 3}},
    };
    PlotList list;
    PlotterSettings settings;
    for (const auto& c : cases) {
        write(c.name, PlotOfBlocks(c.blocksBefore));
        const size_t row = list.Add(c.name, settings, load);
        if (c.range.first != 0) {
            ASSERT_TRUE(list.SetBlockRange(row, c.range.first, c.range.second));
        }
    }
    list.Add("missing.plt", settings, load);
    write("same.plt", PlotOfBlocks(2));
    list.Add("same.plt", settings, load);

    for (const auto& c : cases) c.change(folder + "/" + c.name);
    loads = 0;
    const std::vector<vellum::RecountedRow> recounted = list.RecountChanged(settings, load, InFolder(folder));
    ASSERT_EQ(recounted.size(), std::size(cases));
    for (size_t i = 0; i < recounted.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(recounted[i].index, i);
        EXPECT_EQ(recounted[i].oldTotal, cases[i].blocksBefore);
        EXPECT_EQ(ShownOf(list.Row(i)), cases[i].after);
    }
    EXPECT_EQ(loads, static_cast<int>(std::size(cases))) << "an unchanged file was read again";
    // Counted again, a row stays so until its file changes once more; a missing file that turns up
    // is counted then.
    EXPECT_TRUE(list.RecountChanged(settings, load, InFolder(folder)).empty());
    write("missing.plt", PlotOfBlocks(2));
    const std::vector<vellum::RecountedRow> found = list.RecountChanged(settings, load, InFolder(folder));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(ShownOf(list.Row(found[0].index)), (Shown{2, 1, 2, false, false, 400, 3}));
}

} // namespace

namespace {

// A drawing no plotter can take (here 4294967295 units long, past 32-bit coordinates) keeps its
// row, with no blocks to choose from and the reason; one within the limits has none.
TEST(PlotList, RowOfDrawingNoPlotterCanTakeHasNoBlocksAndItsReason)
{
    PlotList list;
    const PlotterSettings settings;
    const vellum::ListedDrawingLoader load = [](const std::string& name, bool, bool, CPolylineArray& drawing) {
        drawing = name == "corners.plt" ? MakeDrawing({{{INT32_MIN, 0}, {INT32_MAX, 47255}}})
                                        : MakeDrawing({{{0, 0}, {kMarkerX, kMarkerY}}});
        drawing.MoveToOrigin();
        return vellum::DrawingRead(true);
    };
    list.Add("corners.plt", settings, load);
    list.Add("marker.plt", settings, load);
    const PlotListRow& refused = list.Row(0);
    EXPECT_EQ(refused.totalBlocks, 0);
    EXPECT_EQ(refused.beginBlock, 0);
    EXPECT_EQ(refused.stopBlock, 0);
    EXPECT_EQ(refused.refusal.why, vellum::SizeRefusal::kExtent);
    EXPECT_EQ(refused.refusal.figure, 4294967295);
    EXPECT_FALSE(list.SetBlockRange(0, 1, 1));
    EXPECT_EQ(list.Items(InFolder("/plots"))[0].firstBlock, -1);
    EXPECT_EQ(list.Row(1).totalBlocks, 6);
    EXPECT_FALSE(list.Row(1).refusal);
}

} // namespace
