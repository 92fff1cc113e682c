// vellum-plot on stores and drawings that ask for too much: a store line longer than any setting
// is left out before the toolkit reads it, and drawings the reader gives up are errors with
// their reasons.
#include "support/scratch_dir.h"
#include "vellum_plot_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/drawings/" + name; }

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VellumPlotStore, OverlongLineIsLeftOutAndTheOthersKept)
{
    ScratchDir home;
    std::ofstream(home.Path() / ".Vellum") << "Reading=extended\nJunk=" << std::string(1 << 20, 'x') << "\nPath=/tmp\n";
    const VellumPlotOutcome run = RunVellumPlotIn(home.Path(), {"info", Fixture("strip.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("a line of 1048581 bytes is longer than any setting; it is left out"), std::string::npos)
        << run.err;
    EXPECT_EQ(FileText(home.Path() / ".Vellum"), "Reading=extended\nPath=/tmp\n");
    // The stored reading still applies: the extended reading refuses this insert array.
    const VellumPlotOutcome refused = RunVellumPlotIn(home.Path(), {"info", Fixture("refused/insert-array.dxf")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "insert-array.dxf\terror=too large: the file asks for at least 4294705156 points\n");
    EXPECT_NE(refused.err.find("cannot read " + Fixture("refused/insert-array.dxf") +
                               ": too large: the file asks for at least 4294705156 points"),
              std::string::npos)
        << refused.err;
}

TEST(VellumPlotStore, RefusedDrawingsAreErrorsWithTheirReasonsInBothReadings)
{
    ScratchDir home;
    const VellumPlotOutcome deep =
        RunVellumPlotIn(home.Path(), {"info", "--reading", "extended", Fixture("refused/insert-deep.dxf")});
    EXPECT_EQ(deep.status, 1);
    EXPECT_EQ(deep.out, "insert-deep.dxf\terror=nested deeper than 16\n");
    // The plot job passes it over and says why.
    const VellumPlotOutcome plot =
        RunVellumPlotIn(home.Path(), {"plot", "--reading", "extended", "-o", (home.Path() / "out.plt").string(),
                                      Fixture("refused/insert-deep.dxf")});
    EXPECT_EQ(plot.status, 1);
    EXPECT_NE(plot.err.find("skipped " + Fixture("refused/insert-deep.dxf") + ": nested deeper than 16"),
              std::string::npos)
        << plot.err;
    // The classic reading's dashes: 60 segments of 40,000 dashes each from 1 KB.
    std::string dashes = "IN;LT2;PU0,0;";
    for (int i = 0; i < 60; ++i) dashes += "PD16000000,0;PD0,0;";
    std::ofstream(home.Path() / "dashes.plt") << dashes;
    const VellumPlotOutcome classic = RunVellumPlotIn(home.Path(), {"info", (home.Path() / "dashes.plt").string()});
    EXPECT_EQ(classic.status, 1);
    EXPECT_EQ(classic.out.rfind("dashes.plt\terror=too large: the file asks for more than ", 0), 0u) << classic.out;
    const VellumPlotOutcome dump = RunVellumPlotIn(home.Path(), {"dump", (home.Path() / "dashes.plt").string()});
    EXPECT_EQ(dump.status, 1);
    EXPECT_NE(dump.err.find("cannot read: too large: the file asks for more than "), std::string::npos) << dump.err;
}

} // namespace
