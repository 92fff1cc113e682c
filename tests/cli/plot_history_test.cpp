// vellum-plot plot keeps the history: a line for each entry of its list, and a history that
// cannot be written is said without stopping the plot.
#include "plot_support.h"
#include "station/plot_history.h"

#include <fstream>

using namespace plottest;

namespace {

// Runs the plot command as a child process with HOME set to the scratch folder, then reads back
// the history file it leaves there. One run mixes a drawable entry with one that has no strokes,
// and the other blocks the history's folder to show that the plot still succeeds.
class PlotHistoryLines : public PlotTest {
protected:
    void SetUp() override
    {
        PlotTest::SetUp();
        ::unsetenv("XDG_DATA_HOME");
        std::ofstream(empty) << "IN;SP1;";
    }
    const std::string empty = (dir / "empty.plt").string();
    const std::string out = (dir / "out.plt").string();
};

TEST_F(PlotHistoryLines, EachEntryOfAPlotIsALine)
{
    const Run run = VellumPlot({"-o", out, "--blocks", "2-2", Fixture("example.plt"), empty});
    // Status 1 comes from the strokeless second entry; the first is still plotted.
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<vellum::HistoryRecord> lines;
    std::string error;
    ASSERT_TRUE(vellum::ReadHistory((dir / ".local/share/vellum/history.jsonl").string(), INT64_MIN, lines, error));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].program, "plot");
    EXPECT_EQ(lines[0].file.path, Fixture("example.plt"));
    EXPECT_EQ(lines[0].file.sha256, vellum::DescribeFile(Fixture("example.plt")).sha256);
    EXPECT_EQ(lines[0].outcome, "plotted");
    // The range 2-2 covers a single block, while "entries" below counts both files of the run.
    EXPECT_EQ(lines[0].blocks, 1);
    EXPECT_EQ(lines[0].settings["blocks"].Text(), "2-2");
    EXPECT_EQ(lines[0].settings["entries"].Num(), 2);
    EXPECT_EQ(lines[0].bytes, fs::file_size(out));
    EXPECT_EQ(lines[1].outcome, "failed");
    EXPECT_NE(run.err.find(lines[1].reason), std::string::npos) << run.err;
    // Needed because find() of an empty string succeeds at position 0, so the check above would
    // pass without a reason.
    EXPECT_FALSE(lines[1].reason.empty());
}

TEST_F(PlotHistoryLines, AHistoryThatCannotBeWrittenIsSaidAndThePlotStands)
{
    // A regular file named .local keeps .local/share/vellum from being created under HOME.
    std::ofstream(dir / ".local") << "a file where the data folder would go";
    const Run run = VellumPlot({"-o", out, Fixture("example.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("vellum-plot: the history was not written: "), std::string::npos) << run.err;
    EXPECT_GT(fs::file_size(out), 0u);
}

} // namespace
