// End-to-end runs of vellum-plot info and dump on small drawings.
#include "support/child_process.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"
#include "vellum_plot_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Outcome = VellumPlotOutcome;

class VellumPlot : public ::testing::Test {
protected:
    // Runs the program with a home of its own, so the user's real settings play no part.
    Outcome Plot(const std::vector<std::string>& args) { return RunVellumPlotIn(home, args); }

    static std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/drawings/" + name; }

    // One folder per test: ctest runs the tests of this suite side by side.
    ScratchDir scratch;
    const fs::path home = scratch.Path();
};

TEST_F(VellumPlot, InfoPrintsWhatThePlotListComputes)
{
    const Outcome run = Plot({"info", Fixture("strip.plt"), Fixture("piece.dxf")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "strip.plt\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=508x25\tpolylines=4\tpoints=11\n"
                       "piece.dxf\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=110x20\tpolylines=3\tpoints=6\n");
}

TEST_F(VellumPlot, InfoTurnsTheDrawingAndTakesSettingsFields)
{
    EXPECT_EQ(Plot({"info", "--rotate", Fixture("strip.plt")}).out,
              "strip.plt\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=25x508\tpolylines=4\tpoints=11\n");
    EXPECT_EQ(Plot({"info", "--set", "blockLength=0.6", Fixture("strip.plt")}).out,
              "strip.plt\tblocks=1\tstrips=1\tper_strip=1\tsize_mm=508x25\tpolylines=4\tpoints=11\n");
}

TEST_F(VellumPlot, InfoEstimatesThePlotInTheStoredOrAskedOrderAndEncoding)
{
    const std::string row = "strip.plt\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=508x25\tpolylines=4\tpoints=11";
    // Shortest travel joins the lines that meet and lifts the pen less.
    EXPECT_EQ(Plot({"info", "--estimate", "--order", "short", Fixture("strip.plt")}).out,
              row + "\tpaper_mm=800\tpen_down_m=2.18\tpen_up_m=0.53\tlifts=6\tstream_bytes=245\n");
    std::ofstream(home / ".Vellum") << "Order=short\nEncoding=compact\n";
    EXPECT_EQ(Plot({"info", "--estimate", Fixture("strip.plt")}).out,
              row + "\tpaper_mm=800\tpen_down_m=2.18\tpen_up_m=0.53\tlifts=6\tstream_bytes=218\n");
    EXPECT_EQ(Plot({"info", "--estimate", "--order", "drawn", Fixture("strip.plt")}).out,
              row + "\tpaper_mm=800\tpen_down_m=2.18\tpen_up_m=0.63\tlifts=9\tstream_bytes=255\n");
    // The estimate runs the plot job, so it is only worked out when asked for.
    EXPECT_EQ(Plot({"info", Fixture("strip.plt")}).out, row + "\n");
    const Outcome wrong = Plot({"info", "--estimate", "--order", "sideways", Fixture("strip.plt")});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--order must be drawn or short, not sideways"), std::string::npos) << wrong.err;
}

TEST_F(VellumPlot, UnreadableFileIsReportedAndTheOthersGoOn)
{
    const Outcome run = Plot({"info", (home / "missing.plt").string(), home.string(), Fixture("strip.plt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "missing.plt\terror=cannot read\n" + home.filename().string() +
                           "\terror=cannot read\n"
                           "strip.plt\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=508x25\tpolylines=4\tpoints=11\n");
    // Standard error says why, with the system's reason.
    EXPECT_NE(run.err.find("cannot read " + (home / "missing.plt").string() + ": No such file or directory"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cannot read " + home.string() + ": Is a directory"), std::string::npos) << run.err;
}

TEST_F(VellumPlot, SettingsComeFromFileElseFromTheUsersStore)
{
    // Without --settings the desktop program's stored record counts: blocks of 0.1 m here.
    std::ofstream(home / ".Vellum")
        << "Plotter=1\\n1\\n1\\n1.000000\\n1.000000\\n1.200000\\n9600\\n8\\n2\\n0\\n1\\n1000\\n0.100000\\n1\\n\n";
    EXPECT_EQ(Plot({"info", Fixture("piece.dxf")}).out,
              "piece.dxf\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=110x20\tpolylines=3\tpoints=6\n");

    const fs::path settings = home / "settings.txt";
    std::ofstream(settings) << "1\n1\n1\n1.0\n1.0\n1.2\n9600\n8\n2\n0\n1\n1016\n0.4\n1\n";
    const Outcome run = Plot({"dump", "--settings", settings.string(), Fixture("piece.dxf")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "400,800 4400,800\n0,0 400,0 400,400 0,0\n\n");
}

TEST_F(VellumPlot, UnreadableSettingsFileIsAUsageErrorWithTheSystemsReason)
{
    const fs::path missing = home / "no-settings.txt";
    const Outcome run = Plot({"dump", "--settings", missing.string(), Fixture("piece.dxf")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot read settings file " + missing.string() + ": No such file or directory"),
              std::string::npos)
        << run.err;
}

TEST_F(VellumPlot, DumpTurnsMirrorsAndMovesToOriginInThatOrder)
{
    EXPECT_EQ(Plot({"dump", Fixture("strip.plt")}).out,
              "0,0 20000,0 20000,1000 0,1000 0,0\n0,500 300,500\n400,500 700,500\n800,500 1000,500\n");
    EXPECT_EQ(Plot({"dump", "--origin", "--mirror", "--rotate", Fixture("strip.plt")}).out,
              "1000,20000 1000,0 0,0 0,20000 1000,20000\n500,20000 500,19700\n500,19600 500,19300\n"
              "500,19200 500,19000\n");
    EXPECT_EQ(Plot({"dump", "--rotate", Fixture("strip.plt")}).out,
              "0,0 0,20000 -1000,20000 -1000,0 0,0\n-500,0 -500,300\n-500,400 -500,700\n-500,800 -500,1000\n");
}

TEST_F(VellumPlot, LabelsAreDrawnWithTheFontBesideTheProgram)
{
    const Outcome run = Plot({"dump", Fixture("label.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;

    const Outcome missing = Plot({"dump", "--font", (home / "none.shx").string(), Fixture("label.plt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot load font"), std::string::npos) << missing.err;

    // A font found in the current folder that is no big font is not passed over in silence.
    std::ofstream(home / "Hztxt.shx") << "not a font";
    const Outcome broken = Plot({"dump", Fixture("label.plt")});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("cannot load font ./Hztxt.shx"), std::string::npos) << broken.err;
}

// The 125-byte file that once counted 2147483647 blocks at exit status 0.
TEST_F(VellumPlot, InfoRefusesDrawingNoPlotterCanTake)
{
    const fs::path corners = home / "corners.plt";
    std::ofstream(corners) << "IN;PU2147483000,2147483000;PD2147483647,2147483647;PD-2147483648,-2147483648;"
                              "PD2147483647,-2147483648;PU0,0;PD99999999999,5;";
    const std::string why = "too large to plot: the drawing spans 4294967295 units, more than the 2147483647 a plotter "
                            "takes";
    const Outcome run = Plot({"info", corners.string(), Fixture("strip.plt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "corners.plt\terror=" + why +
                           "\nstrip.plt\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=508x25\tpolylines=4\tpoints=11\n");
    EXPECT_NE(run.err.find("cannot plot " + corners.string() + ": " + why), std::string::npos) << run.err;
}

// Options that give a value making no sense are usage errors that name it; the collapsed plots
// and the port without a name they once gave never start.
TEST_F(VellumPlot, SettingsThatMakeNoSenseAreUsageErrors)
{
    std::ofstream(home / "language9.txt") << "1\n1\n9\n1\n1\n1.2\n9600\n8\n2\n0\n1\n1000\n0.4\n1\n";
    std::ofstream(home / "long.txt") << std::string(5000, '1');
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--set", "horzCompensation=0"}, "--set horzCompensation=0: horzCompensation 0.000000 makes no sense"},
        {{"--set", "vertCompensation=-5"}, "vertCompensation -5.000000 makes no sense (above 0, at most 1000)"},
        {{"--set", "resolution=0"}, "--set resolution=0: resolution 0 makes no sense (1 to 10000)"},
        {{"--set", "resolution=-1000"}, "resolution -1000 makes no sense"},
        {{"--set", "plotterLanguage=9"}, "plotterLanguage 9 makes no sense (1 for HP-GL or 2 for DMPL)"},
        {{"--set", "blockLength=" + std::string(80, '0') + "1"}, "bad settings field: blockLength=000"},
        {{"--settings", (home / "language9.txt").string()}, "language9.txt: plotterLanguage 9 makes no sense"},
        {{"--settings", (home / "long.txt").string()}, "long.txt is longer than any settings text"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(Fixture("strip.plt"));
        const Outcome run = Plot(args);
        EXPECT_EQ(run.status, 2) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// What the desktop program stored is set back to its default with a warning, and the run goes on.
TEST_F(VellumPlot, StoredSettingThatMakesNoSenseIsAWarning)
{
    std::ofstream(home / ".Vellum") << "Plotter=1\\n1\\n9\\n0\\n1\\n1.2\\n9600\\n8\\n2\\n0\\n1\\n0\\n0.4\\n1\\n\n";
    const Outcome run = Plot({"info", Fixture("strip.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "strip.plt\tblocks=2\tstrips=1\tper_strip=2\tsize_mm=508x25\tpolylines=4\tpoints=11\n");
    for (const char* said :
         {"warning: stored settings: plotterLanguage 9 makes no sense (1 for HP-GL or 2 for DMPL): the default 1 is "
          "used",
          "warning: stored settings: horzCompensation 0.000000 makes no sense",
          "warning: stored settings: resolution 0 makes no sense (1 to 10000): the default 1000 is used"})
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
}

TEST_F(VellumPlot, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"draw", "x.plt"},
        {"info"},
        {"info", "--origin", "x.plt"},
        {"info", "--set", "noSuchField=1", "x.plt"},
        {"info", "--set", "resolution=12x", "x.plt"},
        {"info", "x.plt", "--settings"},
        {"dump", "a.plt", "b.plt"},
    };
    for (const auto& args : bad) {
        const Outcome run = Plot(args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("Usage: vellum-plot"), std::string::npos) << ::testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(VellumPlot, HelpGoesToStandardOutput)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"info", "--help"}, {"dump", "--help"}}) {
        const Outcome run = Plot(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: vellum-plot"), std::string::npos) << run.out;
    }
}

// Whether the process holds path mapped: the drawing readers hold a large file mapped exactly as
// long as they read it.
bool HoldsMapped(pid_t pid, const std::string& path)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
    return false;
}

// Runs vellum-plot with args and, while it reads path, cuts path down to cut bytes: the program is
// stopped again and again until it is caught holding the file, then cut while it stands still, so
// the cut surely falls inside the read. Waits for its end; status -1 when it was never caught.
Outcome RunCuttingWhileRead(const fs::path& home, const std::vector<std::string>& args, const fs::path& path,
                            uintmax_t cut)
{
    std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + home.string(),
                                     std::string(VELLUM_BIN_DIR) + "/vellum-plot"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess run(argv, home / "stderr.txt", true);
    bool caught = false;
    while (!caught) {
        ::kill(run.Pid(), SIGSTOP);
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(run.Pid()), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
            info.si_code != CLD_STOPPED)
            break; // it ended before it was caught
        caught = HoldsMapped(run.Pid(), path.string());
        if (caught) fs::resize_file(path, cut);
        ::kill(run.Pid(), SIGCONT);
    }
    Outcome outcome;
    for (std::string line; !(line = run.ReadLine(10'000)).empty();) outcome.out += line + "\n";
    const int status = run.Wait();
    outcome.status = caught ? status : -1;
    std::ostringstream err;
    err << std::ifstream(home / "stderr.txt").rdbuf();
    outcome.err = err.str();
    return outcome;
}

// A copy of a big marker cut down while info or dump reads it used to give the part read before
// the cut with exit status 0. Now neither passes it on: each says the file changed and exits 1.
TEST_F(VellumPlot, FileCutWhileItIsReadIsAnError)
{
    std::string marker = "IN;";
    for (int i = 0; marker.size() < 30'000'000; ++i)
        marker += "PU" + std::to_string(i % 90000) + ",0;PD" + std::to_string(i % 90000 + 500) + ",700;\n";
    const fs::path path = home / "marker.plt";
    const struct {
        const char* command;
        const char* out;
        const char* err;
    } cases[] = {
        {"info", "marker.plt\terror=changed while read\n", "cannot read %: the file changed while it was read"},
        {"dump", "", "%: cannot read: the file changed while it was read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << marker;
        const Outcome run = RunCuttingWhileRead(home, {c.command, path.string()}, path, 1'000'000);
        ASSERT_NE(run.status, -1) << "the read was never caught";
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, c.out);
        std::string err = c.err;
        err.replace(err.find('%'), 1, path.string());
        EXPECT_NE(run.err.find(err), std::string::npos) << run.err;
    }
}

// A DXF cut in half is said to be cut short in both readings.
TEST_F(VellumPlot, DxfCutShortIsAnError)
{
    const std::string whole = ReadAll(Fixture("piece.dxf"));
    const fs::path half = home / "half.dxf";
    std::ofstream(half, std::ios::binary) << whole.substr(0, whole.size() / 2);
    for (const char* reading : {"classic", "extended"}) {
        SCOPED_TRACE(reading);
        const Outcome run = Plot({"info", "--reading", reading, half.string(), Fixture("piece.dxf")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "half.dxf\terror=cut short\n");
        EXPECT_NE(run.err.find("cannot read " + half.string() + ": the file is cut short"), std::string::npos)
            << run.err;
    }
}

} // namespace
