// vellum-plot plot into a plot file: the stream, the items and the exit statuses.
#include "plot_support.h"
#include "support/worked_streams.h"
#include "support/zigzag.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
        {"-o", out, "--wait-limit", "0", Fixture("example.plt")},   // a limit above 0
        {"-o", out, "--encoding", "zip", Fixture("example.plt")},   // no such encoding
        {"-o", out, "--pe-base", "16", Fixture("example.plt")},     // 64 or 32
        {"-o", out, "--order", "sideways", Fixture("example.plt")}, // drawn or short
        {"-o", out, "--flow", "rts", Fixture("example.plt")},       // no such mode
        {"-o", out, Fixture("example.plt"), "--order"},             // its value missing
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

namespace {

// The hidden temporary files of plot runs in folder.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".vellum-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

class PlotFileSignals : public PlotToFileCommand {
protected:
    // vellum-plot writing out.plt (which holds "old") from a drawing big enough to take a while,
    // signalled once its temporary file is there; its exit status.
    int PlotAndSignal(int signal)
    {
        if (!fs::exists(big)) std::ofstream(big) << ZigzagPlt(1000000);
        std::ofstream(out) << "old";
        ChildProcess child({ProgramBeside("vellum-plot"), "plot", "--set", "blockLength=0.05", "-o", out.string(),
                            big.string(), big.string(), big.string(), big.string()},
                           dir / "plot.err", false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Temporaries(dir).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        child.Signal(signal);
        return child.Wait();
    }
    const fs::path big = dir / "big.plt";
    const fs::path out = dir / "out.plt";
};

} // namespace

// Ctrl-C gave status 130 and left a 45 MB hidden file; SIGTERM and SIGHUP left theirs too.
TEST_F(PlotFileSignals, SignalsCancelKeepTheOldFileAndLeaveNoTemporaryFile)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(PlotAndSignal(signal), 4) << ReadAll(dir / "plot.err");
        EXPECT_EQ(ReadAll(out), "old");
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        EXPECT_NE(ReadAll(dir / "plot.err").find("cancelled; " + out.string() + " was left as it was"),
                  std::string::npos);
    }
}

// What kill -9 leaves behind, no later run removed.
TEST_F(PlotFileSignals, NextRunRemovesWhatAKilledRunLeft)
{
    EXPECT_EQ(PlotAndSignal(SIGKILL), -1);
    EXPECT_FALSE(Temporaries(dir).empty());
    const Run run = VellumPlot({"-o", (dir / "other.plt").string(), Fixture("hook.plt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    EXPECT_EQ(ReadAll(out), "old");
}

TEST_F(PlotToFileCommand, OutputThatIsOneOfTheDrawingsIsRefused)
{
    const fs::path drawing = dir / "hook.plt";
    fs::copy_file(Fixture("hook.plt"), drawing);
    const std::string before = ReadAll(drawing);
    const Run run = VellumPlot({"-o", drawing.string(), drawing.string()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(drawing.string() + ": it is one of the drawings to plot"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(drawing), before);
}

// Two runs to one -o both gave status 0, the last one winning; the second is turned away.
TEST_F(PlotToFileCommand, RunWhileAnotherWritesThePlotFileIsRefused)
{
    const fs::path out = dir / "out.plt";
    std::ofstream(out) << "first";
    // The lock the first run holds while it writes.
    const int first = ::open((dir / ".out.plt.vellum-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(first, LOCK_EX), 0);
    const Run run = VellumPlot({"-o", out.string(), Fixture("hook.plt")});
    ::close(first);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(out.string() + ": another run is writing this plot file"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(out), "first");
}

// A FIFO as -o with no reader blocked without a word, whatever --wait-limit said.
TEST_F(PlotToFileCommand, FifoThatNobodyReadsIsAHoldUnderTheWaitLimit)
{
    const std::string fifo = (dir / "plotter.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Run run = VellumPlot({"--wait-limit", "1", "-o", fifo, Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("gave up: " + fifo + " took nothing for 1 s"), std::string::npos) << run.err;
}

// "nothing was replaced" was said of devices and standard output, which had been written into.
TEST_F(PlotToFileCommand, NothingReplacedIsSaidOnlyOfAReplacedFile)
{
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const Run run = VellumPlot({"-o", "/dev/full", Fixture("hook.plt")});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("nothing was replaced"), std::string::npos) << run.err;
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
