// vellum-plot plot into a plot file: the stream, the items and the exit statuses.
#include "plot_support.h"
#include "support/worked_streams.h"

#include <fstream>

using namespace plottest;

namespace {

class PlotToFileCommand : public PlotTest {};

} // namespace

TEST_F(PlotToFileCommand, WholeDrawingByDefaultGivesTheWorkedStream)
{
    const std::string out = (dir / "out.plt").string();
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{Fixture("example.plt")}, {"--blocks", "1-2", Fixture("example.plt")}}) {
        std::vector<std::string> args = {"--set", "showBlock=1", "-o", out};
        args.insert(args.end(), items.begin(), items.end());
        const Run run = VellumPlot(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadAll(out), kWorkedFileStream);
    }
}

TEST_F(PlotToFileCommand, ItemOptionsApplyToTheNextFileOnly)
{
    const std::string out = (dir / "out.plt").string();
    const Run run = VellumPlot({"--set", "showBlock=0", "-o", out, "--rotate", "--mirror", Fixture("hook.plt"), "--set",
                                "plotterLanguage=2", Fixture("hook.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The first entry turned and mirrored (500 wide), the second as it is, one block length on.
    EXPECT_EQ(ReadAll(out), ";:U500,1000;D500,0;D0,0;U15748,0;D16748,0;D16748,500;@;");
}

TEST_F(PlotToFileCommand, SkippedItemsAreNamedAndGiveStatusOne)
{
    const std::string out = (dir / "out.plt").string();
    const Run run = VellumPlot({"--set", "showBlock=0", "-o", out, Fixture("flatline.plt"),
                                (dir / "missing.plt").string(), Fixture("hook.plt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("flatline.plt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.plt: cannot read it: No such file or directory"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(out), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU;PG;");
}

TEST_F(PlotToFileCommand, UsageErrorsGiveStatusTwo)
{
    const std::string out = (dir / "out.plt").string();
    const std::vector<std::vector<std::string>> cases = {
        {"-o", out},                                                  // no item
        {"-o", out, "--blocks", "1-3", Fixture("example.plt")},       // beyond the 2 blocks
        {"-o", out, "--blocks", "2-1", Fixture("example.plt")},       // reversed
        {"-o", out, "--blocks", "0-1", Fixture("example.plt")},       // blocks count from 1
        {"-o", out, "--blocks", "1-x", Fixture("example.plt")},       // not a range
        {"-o", out, Fixture("example.plt"), "--rotate"},              // option without its file
        {"-o", out, "--device", "/dev/null", Fixture("example.plt")}, // two targets
        {"-o", out, "--frobnicate", Fixture("example.plt")},
    };
    for (const auto& args : cases) {
        const Run run = VellumPlot(args);
        EXPECT_EQ(run.status, 2) << args[2];
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PlotToFileCommand, UnwritableTargetGivesStatusThree)
{
    const Run run = VellumPlot({"-o", (dir / "no" / "out.plt").string(), Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3);
}

// The 125-byte file that once wrote 4.1 GB of pen strokes at the origin: skipped with its reason
// before any of it is sent, and the plot goes on without it.
TEST_F(PlotToFileCommand, DrawingNoPlotterCanTakeIsSkippedBeforeAnyOfItIsSent)
{
    const std::string corners = (dir / "corners.plt").string();
    std::ofstream(corners) << "IN;PU2147483000,2147483000;PD2147483647,2147483647;PD-2147483648,-2147483648;"
                              "PD2147483647,-2147483648;PU0,0;PD99999999999,5;";
    const std::string alone = (dir / "alone.plt").string();
    ASSERT_EQ(VellumPlot({"--set", "showBlock=0", "-o", alone, Fixture("hook.plt")}).status, 0);
    const std::string out = (dir / "out.plt").string();
    const Run run = VellumPlot({"--set", "showBlock=0", "-o", out, corners, Fixture("hook.plt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("skipped " + corners +
                           ": too large to plot: the drawing spans 4294967295 units, more than the 2147483647 a "
                           "plotter takes"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(out), ReadAll(alone));
}
