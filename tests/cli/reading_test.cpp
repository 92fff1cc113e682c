// End-to-end runs of vellum-plot's reading choice: --reading on every command, the user's stored
// choice without it, and the hint of what the classic reading passed over.
#include "support/scratch_dir.h"
#include "vellum_plot_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Outcome = VellumPlotOutcome;

class VellumPlotReading : public ::testing::Test {
protected:
    // Runs the program with a home of its own, whose store holds what the test put there.
    Outcome Run(const std::vector<std::string>& args) { return RunVellumPlotIn(home, args); }

    void StoreReading(const std::string& value) { std::ofstream(home / ".Vellum") << "Reading=" << value << "\n"; }

    static std::string Fixture(const std::string& name)
    {
        return std::string(VELLUM_FIXTURES) + "/drawings/extended/" + name;
    }

    // One folder per test: ctest runs the tests of this suite side by side.
    ScratchDir scratch;
    const fs::path home = scratch.Path();
};

TEST_F(VellumPlotReading, InfoReadsAsChosenAndNamesWhatTheClassicReadingPassedOver)
{
    const std::vector<std::string> files = {Fixture("scaled.plt"), Fixture("lwpolyline.dxf")};
    std::vector<std::string> args = {"info", "--reading", "classic"};
    args.insert(args.end(), files.begin(), files.end());
    const Outcome classic = Run(args);
    EXPECT_EQ(classic.status, 0) << classic.err;
    EXPECT_EQ(classic.out,
              "scaled.plt\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=3x3\tpolylines=1\tpoints=3\tpassed_over=SC\n"
              "lwpolyline.dxf\tblocks=0\tstrips=0\tper_strip=0\tsize_mm=0x0\tpolylines=0\tpoints=0\t"
              "passed_over=LWPOLYLINE\n");

    args[2] = "extended";
    const Outcome extended = Run(args);
    EXPECT_EQ(extended.status, 0) << extended.err;
    // 100 user units over 4000 plotter units at the default 1000 dpi; the rectangle with its bulge.
    EXPECT_EQ(extended.out, "scaled.plt\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=102x102\tpolylines=1\tpoints=3\n"
                            "lwpolyline.dxf\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=20x15\tpolylines=1\tpoints=12\n");
}

TEST_F(VellumPlotReading, StoredChoiceAppliesWithoutTheOption)
{
    StoreReading("extended");
    const Outcome stored = Run({"info", Fixture("scaled.plt")});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.out.find("size_mm=102x102"), std::string::npos) << stored.out;

    const Outcome overridden = Run({"info", "--reading", "classic", Fixture("scaled.plt")});
    EXPECT_NE(overridden.out.find("size_mm=3x3"), std::string::npos) << overridden.out;

    StoreReading("something-else");
    EXPECT_NE(Run({"info", Fixture("scaled.plt")}).out.find("size_mm=3x3"), std::string::npos);
}

TEST_F(VellumPlotReading, DumpAndPlotTakeTheOptionToo)
{
    const Outcome dump = Run({"dump", "--reading", "extended", Fixture("scaled.plt")});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, "0,0 4000,0 4000,4000\n");

    const std::string out = (home / "out.plt").string();
    const Outcome plot = Run({"plot", "--reading", "extended", "-o", out, Fixture("scaled.plt")});
    EXPECT_EQ(plot.status, 0) << plot.err;
    std::ostringstream written;
    written << std::ifstream(out, std::ios::binary).rdbuf();
    EXPECT_NE(written.str().find("4000"), std::string::npos) << written.str();
}

TEST_F(VellumPlotReading, UnknownReadingIsAUsageError)
{
    for (const char* command : {"info", "dump", "plot"}) {
        const Outcome run = Run({command, "--reading", "modern", Fixture("scaled.plt")});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find("--reading must be classic or extended"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Run({"info", Fixture("scaled.plt"), "--reading"}).status, 2);
}

} // namespace
