// vellum-plot watch end to end: drawings dropped into a folder the way CAD programs and copies
// drop them, plotted to virtual plotters by one station or by several sharing the folder, with a
// line that fails, and with a station killed in mid-plot. Each block of each drawing carries an
// upright stroke whose length names the drawing and the block, so the streams the plotters
// received tell which blocks arrived, and how often.
#include "model/plotter_settings.h"
#include "station/plot_history.h"
#include "support/child_process.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"
#include "support/virtual_plotter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// These tests run the real vellum-plot watch against virtual plotters and judge it by four traces:
// the lines it prints, the folders its files end in, the history it records and the bytes the
// plotters received. Marker builds a drawing whose strokes encode its number and block, Drop puts
// it in the watched folder, and Strokes turns a plotter's record back into counts. A Watcher keeps
// the lines it has read, so tests can wait for an event and search for it again later. Watchers
// are stopped or killed before their plotter, so that the record is complete when it is counted.
constexpr float kBlockMetres = 0.01f;
// This and kBlockMetres must agree with the resolution and blockLength settings that StartWatcher
// passes. Otherwise the program would cut its blocks elsewhere than MarkerPieces assumes.
constexpr int kResolution = 1000;
constexpr int kBlocks = 3;

// Drawings are 8 apart, so lengths stay unique only while a drawing has at most 8 blocks. Drawing
// 5 has 140, 141 and 142 for its three blocks, and drawing 6 starts at 148. A ninth block of
// drawing 5 would also be 148.
int StrokeLength(int drawing, int block) { return 100 + drawing * 8 + block; }

// Drawing number n: a short foot at the origin, then in each block an upright stroke, and
// pad short pen-down steps that give the block bytes without strokes of their own.
std::vector<std::string> MarkerPieces(int n, int blocks = kBlocks, int pad = 0)
{
    // The width comes from the program's own function, so that the strokes follow the same block
    // cuts as the plot.
    const int unit = vellum::BlockUnits(kBlockMetres, kResolution);
    // The foot starts the drawing at x = 0, which makes block b begin at b * unit. It is
    // horizontal, so Strokes does not count it.
    std::vector<std::string> pieces = {"IN;PU0,0;PD10,0;"};
    for (int b = 0; b < blocks; ++b) {
        // The middle of the block keeps the stroke clear of both cuts. If unit were 400, block
        // index 2 would have its stroke at 2 * 400 + 200 = 1000.
        const int x = b * unit + unit / 2;
        std::string piece =
            "PU" + std::to_string(x) + ",0;PD" + std::to_string(x) + "," + std::to_string(StrokeLength(n, b)) + ";";
        // The steps alternate between x + 1 and x + 2 at height 20. The first leaves the top of
        // the stroke at a slant and the others are horizontal, so none of them is counted as an
        // upright stroke.
        for (int p = 0; p < pad; ++p) piece += "PD" + std::to_string(x + 1 + p % 2) + ",20;";
        pieces.push_back(piece);
    }
    return pieces;
}

std::string Marker(int n, int blocks = kBlocks, int pad = 0)
{
    // The pieces are joined unchanged, so a drawing written piece by piece holds the same bytes as
    // one dropped whole.
    std::string text;
    for (const std::string& piece : MarkerPieces(n, blocks, pad)) text += piece;
    return text;
}

// The upright pen-down segments of an HP-GL stream, counted by length. A command cut short (a
// plot killed in mid-command, the next job's IN; right behind it) is no command.
std::map<int, int> Strokes(const std::string& stream)
{
    std::map<int, int> strokes;
    // The pen position carries over from command to command and also across jobs, because IN does
    // not reset it here. The PU in front of each marker stroke sets it afresh.
    long x = 0, y = 0;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t end = stream.find(';', at);
        // Text after the last semicolon is an unfinished command and is not counted.
        if (end == std::string::npos) break;
        const std::string command = stream.substr(at, end - at);
        at = end + 1;
        if (command.size() < 2 || (command.compare(0, 2, "PU") != 0 && command.compare(0, 2, "PD") != 0)) continue;
        const std::string numbers = command.substr(2);
        // This catches a command that was cut off and ran into the next job. "PD39" followed by
        // "IN;" reads as "PD39IN", whose letters rule it out.
        if (numbers.find_first_not_of("0123456789,-") != std::string::npos) continue;
        std::vector<long> v;
        for (size_t p = 0; p < numbers.size();) {
            const size_t comma = numbers.find(',', p);
            // Without a further comma, npos - p is still larger than what is left, so substr takes
            // the rest of the text.
            v.push_back(std::atol(numbers.substr(p, comma - p).c_str()));
            p = comma == std::string::npos ? numbers.size() : comma + 1;
        }
        // An odd count means that a coordinate is missing, so the whole command is passed over and
        // the position stays as it was. A bare PU or PD has no numbers and passes here without
        // effect.
        if (v.size() % 2 != 0) continue;
        for (size_t i = 0; i < v.size(); i += 2) {
            // Only a pen-down move that keeps x and changes y counts. From (1000,0), "PD1000,142"
            // adds one to length 142, whichever way the stroke runs.
            if (command[1] == 'D' && v[i] == x && v[i + 1] != y) ++strokes[int(std::labs(v[i + 1] - y))];
            // Pen-up moves update the position too, since they set the start of the stroke that
            // follows.
            x = v[i];
            y = v[i + 1];
        }
    }
    return strokes;
}

int Count(const std::map<int, int>& strokes, int drawing, int block)
{
    // A stroke that never arrived has no entry in the map and counts as 0.
    const auto it = strokes.find(StrokeLength(drawing, block));
    return it == strokes.end() ? 0 : it->second;
}

// A plot resumed at block from (one-based): the blocks before it reached the plotter once, the
// block under way at least once, and those after it exactly once.
void ExpectResumedAt(const std::map<int, int>& strokes, int drawing, int blocks, int from)
{
    // With 8 blocks and from = 4, blocks 1 to 3 and 5 to 8 must each count exactly once. Block 4
    // may count again, because its stroke may have been sent before the interruption.
    for (int b = 0; b < blocks; ++b) {
        const int n = Count(strokes, drawing, b);
        if (b + 1 == from) {
            EXPECT_GE(n, 1) << "block " << b + 1 << ", where the plot resumed, never reached the plotter";
        } else {
            EXPECT_EQ(n, 1) << "block " << b + 1 << (b + 1 < from ? " before" : " after") << " the resume point";
        }
    }
}

class Watcher;
std::string Lines(const Watcher& watcher);

// A vellum-plot watch of the test, with the lines it printed so far.
class Watcher {
public:
    Watcher(const std::vector<std::string>& args, const fs::path& errFile)
        : child(std::make_unique<ChildProcess>(args, errFile, true))
    {}

    // Reads lines until one holds text; false when none has at the deadline.
    bool WaitFor(const std::string& text, int timeoutMs = 30000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The scan starts with the lines read earlier, so events may be waited for in another
        // order than they were printed. It also means that a text seen before matches at once, so
        // a repeated event needs a text of its own.
        for (size_t i = 0;; ++i) {
            for (; i < lines.size(); ++i)
                if (lines[i].find(text) != std::string::npos) return true;
            // The deadline is checked after the scan, so a line that has already been read is
            // found even when the time is up.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            // Each read waits at most 200 ms, and less when the deadline is nearer.
            const std::string line = child->ReadLine(int(std::min<long>(left, 200)));
            if (!line.empty()) lines.push_back(line);
            // This cancels the outer loop's ++i, which would otherwise step past the line just
            // added. At i = 0 the unsigned value wraps round and the increment brings it back to
            // 0.
            --i;
        }
    }
    // The first line read that holds text, empty when none.
    std::string Line(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return line;
        return std::string();
    }
    // Takes what has been printed without waiting for more, and ends at the first empty result.
    // Tests call it before they assert that some line was not printed.
    void ReadWaiting()
    {
        for (std::string line; !(line = child->ReadLine(0)).empty();) lines.push_back(line);
    }
    // Stops it as a service manager would; its exit status.
    int Stop()
    {
        child->Signal(SIGTERM);
        const int status = child->Wait();
        // Lines printed while shutting down are read only after the exit, so Line can find them
        // once Stop has returned.
        ReadWaiting();
        return status;
    }
    void Kill()
    {
        // SIGKILL cannot be caught, so the station has no chance to put its file back or write a
        // record. Lines that were still unread are not collected here.
        child->Signal(SIGKILL);
        child->Wait();
    }

    // Grows as WaitFor and ReadWaiting read, in the order printed. Line searches only this, not
    // what still waits in the pipe.
    std::vector<std::string> lines;

private:
    std::unique_ptr<ChildProcess> child;
};

// What a watcher said, for a failure's message.
std::string Lines(const Watcher& watcher)
{
    std::string text;
    for (const std::string& line : watcher.lines) text += "\n  " + line;
    return text;
}

class WatchCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path, the plots folder would be a relative one in the current directory. A
        // fatal failure here keeps the test body from running.
        ASSERT_FALSE(scratch.Path().empty());
        ::setenv("HOME", dir.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        // The folder must exist before a watcher starts, since watching a missing one ends with
        // status 3.
        fs::create_directory(folder);
    }

    // The station name also names the error file, so a station started again under its name uses
    // the same file.
    std::unique_ptr<Watcher> StartWatcher(const std::string& station, const std::string& device,
                                          const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {ProgramBeside("vellum-plot"),
                                         "watch",
                                         "--station",
                                         station,
                                         "--device",
                                         device,
                                         "--settle",
                                         "0.2",
                                         "--set",
                                         "flowControl=5",
                                         "--set",
                                         "showBlock=0",
                                         "--set",
                                         "blockLength=0.01",
                                         "--set",
                                         "resolution=1000"};
        // The extra options follow the defaults, so a test can give --settle again with its own
        // value. The folder has to come last, after all the options.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(folder.string());
        return std::make_unique<Watcher>(args, dir / ("watch-" + station + ".err"));
    }

    std::unique_ptr<VirtualPlotter> StartPlotter(const std::string& name, const std::vector<std::string>& options)
    {
        // A folder for each plotter keeps the records and error texts of several plotters apart.
        fs::create_directory(dir / name);
        auto plotter = std::make_unique<VirtualPlotter>(dir / name, options);
        // This is EXPECT because ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(plotter->Started()) << ReadAll(dir / name / "plotter.err");
        return plotter;
    }

    // The temporary stream is closed at the end of the statement, so the file is complete and
    // closed when Drop returns.
    void Drop(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    std::vector<vellum::HistoryRecord> History() const
    {
        // INT64_MIN as the starting time lets in records of any age. The path follows from the
        // HOME set in SetUp, with XDG_DATA_HOME unset so that it cannot point elsewhere.
        std::vector<vellum::HistoryRecord> records;
        std::string error;
        EXPECT_TRUE(
            vellum::ReadHistory((dir / ".local/share/vellum/history.jsonl").string(), INT64_MIN, records, error))
            << error;
        return records;
    }

    // The drawings in a folder (all of the test are .plt), without reason texts and journals.
    static std::vector<std::string> Drawings(const fs::path& in)
    {
        std::vector<std::string> names;
        // A folder that does not exist gives an empty list instead of an exception, so an empty
        // result does not show that the folder was made.
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(in, ignored))
            if (e.is_regular_file() && e.path().extension() == ".plt" && e.path().filename().string()[0] != '.')
                names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir scratch;
    // Members are initialized in the order they are declared, so scratch, dir and folder must stay
    // in this order.
    const fs::path dir = scratch.Path();
    const fs::path folder = dir / "plots";
};

TEST_F(WatchCommand, UsageErrorsGiveStatusTwo)
{
    // The folder f is not created, yet these cases expect status 2 and not the 3 of a missing
    // folder, so a bad option has to be reported ahead of it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "b"},
        {"--copies", "0", "f"},
        {"--copies", "two", "f"},
        {"--settle", "-1", "f"},
        {"--poll", "0", "f"},
        {"--station", ".hidden", "f"},
        {"--station", "a/b", "f"},
        {"--order", "sideways", "f"},
        {"--frobnicate", "f"},
    };
    for (const std::vector<std::string>& options : cases) {
        std::vector<std::string> args = {ProgramBeside("vellum-plot"), "watch"};
        args.insert(args.end(), options.begin(), options.end());
        ChildProcess run(args, dir / "usage.err", false);
        std::string shown;
        for (const std::string& o : options) shown += o + " ";
        EXPECT_EQ(run.Wait(), 2) << shown << ReadAll(dir / "usage.err");
        EXPECT_NE(ReadAll(dir / "usage.err").find("Usage: vellum-plot watch"), std::string::npos) << shown;
    }
    // A folder that is not there cannot be watched.
    ChildProcess missing({ProgramBeside("vellum-plot"), "watch", (dir / "nowhere").string()}, dir / "missing.err",
                         false);
    EXPECT_EQ(missing.Wait(), 3);
    EXPECT_NE(ReadAll(dir / "missing.err").find("cannot watch " + (dir / "nowhere").string()), std::string::npos)
        << ReadAll(dir / "missing.err");
}

TEST_F(WatchCommand, ArrivalsWrittenSlowlyOrRenamedInArePlottedWholeWithTheirCopiesAndRecorded)
{
    auto plotter = StartPlotter("plotter", {"--baud", "115200"});
    auto watcher = StartWatcher("s1", plotter->device, {"--copies", "2"});
    ASSERT_TRUE(watcher->WaitFor("watching")) << ReadAll(dir / "watch-s1.err");
    EXPECT_NE(watcher->Line("watching").find("(inotify)"), std::string::npos) << watcher->Line("watching");

    // Written in pieces with pauses longer than the settle time: the file stays open, so it has
    // not arrived until it is closed.
    {
        // Four pieces with 500 ms after each keep the file open for about two seconds, against a
        // settle time of 0.2 s. Taking it early would lose the strokes of later blocks.
        std::ofstream slow(folder / "slow.plt");
        for (const std::string& piece : MarkerPieces(1)) {
            slow << piece << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // Written under another name and renamed in, as many CAD programs do.
    std::ofstream(folder / "renamed.tmp") << Marker(2);
    // The slow file was closed before this one was created, which fixes the order of arrival
    // checked below.
    fs::rename(folder / "renamed.tmp", folder / "renamed.plt");
    ASSERT_TRUE(watcher->WaitFor("done renamed.plt")) << ReadAll(dir / "watch-s1.err");
    // This line may have been read while waiting for renamed.plt. WaitFor still finds it, because
    // it scans the lines kept so far.
    ASSERT_TRUE(watcher->WaitFor("done slow.plt"));
    EXPECT_EQ(watcher->Stop(), 0);
    ASSERT_EQ(plotter->Stop(), 0);

    const std::map<int, int> strokes = Strokes(plotter->Received());
    for (int n : {1, 2})
        for (int b = 0; b < kBlocks; ++b)
            EXPECT_EQ(strokes.count(StrokeLength(n, b)) ? strokes.at(StrokeLength(n, b)) : 0, 2)
                << "drawing " << n << " block " << b + 1;
    // In the order they arrived.
    std::vector<std::string> arrivals;
    for (const std::string& line : watcher->lines)
        if (line.rfind("arrived ", 0) == 0) arrivals.push_back(line.substr(8));
    EXPECT_EQ(arrivals, (std::vector<std::string>{"slow.plt", "renamed.plt"}));
    EXPECT_EQ(Drawings(folder / "plotted"), (std::vector<std::string>{"renamed.plt", "slow.plt"}));
    EXPECT_TRUE(Drawings(folder).empty());

    const std::vector<vellum::HistoryRecord> history = History();
    ASSERT_EQ(history.size(), 2u);
    uint64_t bytes = 0;
    for (const vellum::HistoryRecord& r : history) {
        EXPECT_EQ(r.program, "watch");
        EXPECT_EQ(r.station, "s1");
        EXPECT_EQ(r.outcome, "plotted");
        // The count covers all copies: two copies of three blocks make 6.
        EXPECT_EQ(r.blocks, 2 * kBlocks);
        EXPECT_EQ(r.settings["blockLength"].Num(), 0.01);
        EXPECT_EQ(r.settings["encoding"].Text(), "classic");
        // The record keeps the path where the file arrived, but the file has moved to plotted
        // since. Size and hash are therefore compared with the moved file.
        const fs::path plotted = folder / "plotted" / fs::path(r.file.path).filename();
        EXPECT_EQ(r.file.size, int64_t(fs::file_size(plotted)));
        EXPECT_EQ(r.file.sha256, vellum::DescribeFile(plotted.string()).sha256);
        bytes += r.bytes;
    }
    EXPECT_EQ(history[0].file.path, (folder / "slow.plt").string());
    // The two records together must account for every byte the plotter received.
    EXPECT_EQ(bytes, plotter->Received().size());

    // The history as a table.
    ChildProcess table({ProgramBeside("vellum-plot"), "history", "--since", "2000-01-01"}, dir / "history.err", true);
    std::vector<std::string> rows;
    for (std::string line; !(line = table.ReadLine(10000)).empty();) rows.push_back(line);
    EXPECT_EQ(table.Wait(), 0);
    // One heading row and one row for each of the two drawings.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("WHEN", 0), 0u);
    EXPECT_NE(rows[1].find("s1"), std::string::npos);
    EXPECT_NE(rows[1].find("plotted"), std::string::npos);
    EXPECT_NE(rows[1].find("slow.plt"), std::string::npos);
}

TEST_F(WatchCommand, ListingTheFolderFindsACopyAndWaitsUntilItHasSettled)
{
    auto plotter = StartPlotter("plotter", {"--baud", "115200"});
    // The pauses of 150 ms below are longer than the 0.1 s between listings and shorter than the
    // settle time of 0.4 s. Listings therefore see the file growing, and it must not be taken
    // until it has stopped.
    auto watcher = StartWatcher("s1", plotter->device, {"--poll", "0.1", "--settle", "0.4"});
    ASSERT_TRUE(watcher->WaitFor("watching"));
    EXPECT_NE(watcher->Line("watching").find("listing every 0.1 s"), std::string::npos) << watcher->Line("watching");
    // A copy over a slow network comes in pieces, each pause shorter than the settle time.
    const std::string source = (dir / "source.plt").string();
    std::ofstream(source) << Marker(3);
    {
        const std::string text = ReadAll(source);
        std::ofstream copy(folder / "copied.plt");
        for (size_t at = 0; at < text.size(); at += 16) {
            copy << text.substr(at, 16) << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    ASSERT_TRUE(watcher->WaitFor("done copied.plt")) << ReadAll(dir / "watch-s1.err");
    EXPECT_EQ(watcher->Stop(), 0);
    ASSERT_EQ(plotter->Stop(), 0);
    const std::map<int, int> strokes = Strokes(plotter->Received());
    for (int b = 0; b < kBlocks; ++b)
        EXPECT_EQ(Count(strokes, 3, b), 1) << "block " << b + 1 << " of the copy was not plotted once";
}

TEST_F(WatchCommand, DrawingsThatCannotBePlottedGoToFailedWithPlotsReasonAndTheQueueGoesOn)
{
    // What vellum-plot plot says of the same file.
    const fs::path probe = dir / "probe.plt";
    std::ofstream(probe) << "IN;SP1;";
    ChildProcess plot({ProgramBeside("vellum-plot"), "plot", "-o", (dir / "out.plt").string(), probe.string()},
                      dir / "plot.err", false);
    EXPECT_EQ(plot.Wait(), 1);
    const std::string said = ReadAll(dir / "plot.err");
    // The reason runs from after the first ": " behind "skipped" to the end of the line. In
    // "skipped a.plt: no lines" the colon is at 13 and the line ends at 23, so 23 - 13 - 2 = 8
    // characters are taken from 15. The newline is searched from the start of the text, so this
    // relies on the skipped line being the first.
    const std::string reason = said.substr(said.find(": ", said.find("skipped")) + 2,
                                           said.find('\n') - said.find(": ", said.find("skipped")) - 2);
    ASSERT_FALSE(reason.empty()) << said;

    auto plotter = StartPlotter("plotter", {"--baud", "115200"});
    auto watcher = StartWatcher("s1", plotter->device);
    ASSERT_TRUE(watcher->WaitFor("watching"));
    Drop("empty.plt", "IN;SP1;");
    ASSERT_TRUE(watcher->WaitFor("failed empty.plt"));
    Drop("empty.plt", "IN;SP2;"); // another one of the same name: the first is kept
    // Waiting for "failed empty.plt" again would match the line of the first file at once, so the
    // wait is for the new name.
    ASSERT_TRUE(watcher->WaitFor("-> failed/empty.2.plt"));
    Drop("good.plt", Marker(4));
    ASSERT_TRUE(watcher->WaitFor("done good.plt"));
    EXPECT_EQ(watcher->Stop(), 0);

    EXPECT_EQ(Drawings(folder / "failed"), (std::vector<std::string>{"empty.2.plt", "empty.plt"}));
    EXPECT_EQ(ReadAll(folder / "failed" / "empty.plt.reason.txt"), reason + "\n");
    EXPECT_EQ(ReadAll(folder / "failed" / "empty.plt"), "IN;SP1;");
    EXPECT_EQ(ReadAll(folder / "failed" / "empty.2.plt"), "IN;SP2;");
    EXPECT_EQ(Drawings(folder / "plotted"), (std::vector<std::string>{"good.plt"}));
    // plot's line for the probe, then watch's three.
    const std::vector<vellum::HistoryRecord> history = History();
    // The records are the probe, the two empty drawings and the good one, in that order. Comparing
    // indexes 0 and 1 shows that plot and watch give the same reason.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].program, "plot");
    for (int i : {0, 1}) {
        EXPECT_EQ(history[i].outcome, "failed");
        EXPECT_EQ(history[i].reason, reason);
    }
    EXPECT_EQ(history[1].program, "watch");
    EXPECT_EQ(history[3].outcome, "plotted");
}

TEST_F(WatchCommand, ALineFailureKeepsTheFileAndWaitsForTheLine)
{
    // The device is a link that leads nowhere until the plotter is plugged in.
    const fs::path device = dir / "plotter-line";
    auto watcher = StartWatcher("s1", device.string(), {"--retry", "0.3"});
    ASSERT_TRUE(watcher->WaitFor("watching"));
    Drop("first.plt", Marker(5));
    Drop("second.plt", Marker(6));
    ASSERT_TRUE(watcher->WaitFor("line failed: cannot open " + device.string())) << ReadAll(dir / "watch-s1.err");
    // One second leaves room for about three tries at the 0.3 s retry interval, so the checks
    // below cover repeated failures too.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    watcher->ReadWaiting();
    EXPECT_EQ(watcher->Line("failed first"), "");
    EXPECT_EQ(watcher->Line("claimed second"), "") << "the queue waits for the line";
    EXPECT_TRUE(Drawings(folder / "failed").empty());
    // A line failure is not an outcome of the drawing, so nothing is recorded while the file
    // waits.
    EXPECT_TRUE(History().empty());

    auto plotter = StartPlotter("plotter", {"--baud", "115200"});
    // The link is made only once the plotter is running, so the next try finds a line that works.
    fs::create_symlink(plotter->device, device);
    ASSERT_TRUE(watcher->WaitFor("done first.plt")) << ReadAll(dir / "watch-s1.err");
    ASSERT_TRUE(watcher->WaitFor("done second.plt"));
    EXPECT_EQ(watcher->Stop(), 0);
    ASSERT_EQ(plotter->Stop(), 0);
    const std::map<int, int> strokes = Strokes(plotter->Received());
    for (int n : {5, 6})
        for (int b = 0; b < kBlocks; ++b) EXPECT_EQ(Count(strokes, n, b), 1) << n << "/" << b + 1;
}

TEST_F(WatchCommand, AStopSignalEndsThePlotAndPutsTheFileBackToResumeLater)
{
    constexpr int kLong = 8;
    auto plotter = StartPlotter("plotter", {"--baud", "2400", "--buffer", "64"});
    auto watcher = StartWatcher("s1", plotter->device);
    ASSERT_TRUE(watcher->WaitFor("watching"));
    // The 20 pad steps a block, the slow line and the small buffer stretch the plot, so the signal
    // comes while blocks are still to be sent. Eight blocks is the most that StrokeLength keeps
    // apart.
    Drop("long.plt", Marker(7, kLong, 20));
    ASSERT_TRUE(watcher->WaitFor("block 3")) << ReadAll(dir / "watch-s1.err");
    // A plot broken off on request still counts as a clean exit.
    EXPECT_EQ(watcher->Stop(), 0);
    EXPECT_NE(watcher->Line("stopped long.plt: back in the queue"), "");
    EXPECT_EQ(Drawings(folder), (std::vector<std::string>{"long.plt"}));
    EXPECT_TRUE(fs::exists(folder / ".resume" / "long.plt.json"));

    // Another station name shows that the resume note belongs to the folder and not to the station
    // that wrote it. The same plotter goes on recording, so its stream holds both parts of the
    // plot.
    auto again = StartWatcher("s2", plotter->device);
    ASSERT_TRUE(again->WaitFor("done long.plt", 60000)) << ReadAll(dir / "watch-s2.err") << Lines(*again);
    const std::string resumed = again->Line("resumed long.plt at block ");
    // This must be fatal, because the number is read behind the prefix and an empty string has
    // nothing there.
    ASSERT_NE(resumed, "");
    EXPECT_EQ(again->Stop(), 0);
    ASSERT_EQ(plotter->Stop(), 0);
    const int from = std::atoi(resumed.c_str() + std::string("resumed long.plt at block ").size());
    ExpectResumedAt(Strokes(plotter->Received()), 7, kLong, from);
}

TEST_F(WatchCommand, AStationKilledInMidPlotResumesAtTheBlockItWasPlottingWhenItStartsAgain)
{
    constexpr int kLong = 8;
    auto plotter = StartPlotter("plotter", {"--baud", "2400", "--buffer", "64"});
    auto watcher = StartWatcher("s1", plotter->device);
    ASSERT_TRUE(watcher->WaitFor("watching"));
    Drop("long.plt", Marker(8, kLong, 20));
    ASSERT_TRUE(watcher->WaitFor("block 4")) << ReadAll(dir / "watch-s1.err");
    watcher->Kill();
    // The killed station left its file claimed under its own name, which is where it has to find
    // it when it starts again.
    EXPECT_EQ(Drawings(folder / ".claimed" / "s1"), (std::vector<std::string>{"long.plt"}));

    auto again = StartWatcher("s1", plotter->device);
    ASSERT_TRUE(again->WaitFor("done long.plt", 60000)) << ReadAll(dir / "watch-s1.err");
    const std::string resumed = again->Line("resumed long.plt at block ");
    ASSERT_NE(resumed, "") << "the plot was not resumed";
    EXPECT_EQ(again->Stop(), 0);
    ASSERT_EQ(plotter->Stop(), 0);

    const int from = std::atoi(resumed.c_str() + std::string("resumed long.plt at block ").size());
    // It had said block 4 before it was killed, and may have gone on since.
    EXPECT_GE(from, 4);
    ExpectResumedAt(Strokes(plotter->Received()), 8, kLong, from);
    const std::vector<vellum::HistoryRecord> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].outcome, "plotted");
    // The killed run left no record, and the resumed one counts only its own blocks. Resumed at
    // block 4 of 8, that is 8 - 4 + 1 = 5.
    EXPECT_EQ(history[0].blocks, kLong - from + 1);
}

TEST_F(WatchCommand, FourStationsPlotEveryFileExactlyOnceAndResumeTheOneKilledInMidPlot)
{
    constexpr int kFiles = 200;
    constexpr int kCopies = 2;
    // The first station's plotter is slow, so it is surely killed in mid-plot.
    std::vector<std::unique_ptr<VirtualPlotter>> plotters;
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (int s = 0; s < 4; ++s) {
        plotters.push_back(StartPlotter("plotter" + std::to_string(s),
                                        s == 0 ? std::vector<std::string>{"--baud", "2400", "--buffer", "64"}
                                               : std::vector<std::string>{"--baud", "230400"}));
        ASSERT_TRUE(plotters.back()->Started());
        watchers.push_back(StartWatcher("s" + std::to_string(s), plotters.back()->device,
                                        {"--copies", std::to_string(kCopies), "--settle", "0.1"}));
    }
    for (auto& w : watchers) ASSERT_TRUE(w->WaitFor("watching"));

    const auto start = Clock::now();
    // The fixed seed gives the same pauses of 0 to 29 ms on each run, though the timing of the
    // stations still varies.
    std::mt19937 random(20261219);
    std::thread dropper([&] {
        for (int n = 0; n < kFiles; ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
            const std::string name = "m" + std::to_string(n) + ".plt";
            // Even numbers are written in place, and odd ones are written under a hidden name and
            // renamed, so both kinds of arrival are mixed.
            if (n % 2 == 0) {
                Drop(name, Marker(n, kBlocks, 6));
            } else {
                Drop("." + name + ".part", Marker(n, kBlocks, 6));
                fs::rename(folder / ("." + name + ".part"), folder / name);
            }
        }
    });
    // Killed once it plots the second block of a copy.
    const bool plotting = watchers[0]->WaitFor(" block 2", 30000);
    std::string killedFile;
    if (plotting) {
        watchers[0]->Kill();
        const std::string line = watchers[0]->Line(" block 2");
        // The file name starts at index 9 of the line and ends before the next space. If that
        // space is at 16, the seven characters are a name such as m12.plt.
        killedFile = line.substr(9, line.find(' ', 9) - 9);
    }
    // The join has to come before the ASSERT, which may return from the test. Destroying a thread
    // that is still joinable would end the whole program.
    dropper.join();
    ASSERT_TRUE(plotting) << "the first station plotted nothing";

    const auto deadline = Clock::now() + std::chrono::seconds(90);
    // The wait is on the plotted folder, as the watchers' lines are not being read here. At the
    // deadline it gives up, and the checks below report what is missing.
    while (Drawings(folder / "plotted").size() < size_t(kFiles) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Station 0 is already dead. Stop also collects what the others printed, and the search for
    // the resumed line below depends on that.
    for (int s = 1; s < 4; ++s) EXPECT_EQ(watchers[s]->Stop(), 0);
    std::map<int, int> strokes;
    for (auto& p : plotters) {
        EXPECT_EQ(p->Stop(), 0);
        // The counts are added over all plotters, because the interrupted drawing is split between
        // the killed station's plotter and the one that finished it.
        for (const auto& [length, n] : Strokes(p->Received())) strokes[length] += n;
    }

    // Who resumed the killed station's file, and where.
    std::string resumed;
    for (int s = 1; s < 4; ++s)
        if (watchers[s]->Line("resumed " + killedFile + " ") != "")
            resumed = watchers[s]->Line("resumed " + killedFile + " ");
    EXPECT_NE(resumed, "") << killedFile << " was not resumed by another station";
    const std::string at = "at block ";
    // If nobody resumed the file, from is 0. That matches no block, so no block is then allowed an
    // extra stroke.
    const int from = resumed.empty() ? 0 : std::atoi(resumed.c_str() + resumed.find(at) + at.size());

    int exactlyOnce = 0;
    for (int n = 0; n < kFiles; ++n) {
        const std::string name = "m" + std::to_string(n) + ".plt";
        bool once = true;
        for (int b = 0; b < kBlocks; ++b) {
            const int got = Count(strokes, n, b);
            // The block the killed station was plotting may have reached its plotter too.
            const bool mayBeTwice = name == killedFile && b + 1 == from;
            if (got != kCopies && !(mayBeTwice && got == kCopies + 1)) {
                once = false;
                ADD_FAILURE() << name << " block " << b + 1 << " plotted " << got << " times";
            }
        }
        exactlyOnce += once;
    }
    EXPECT_EQ(Drawings(folder / "plotted").size(), size_t(kFiles));
    EXPECT_TRUE(Drawings(folder).empty());
    EXPECT_TRUE(Drawings(folder / "failed").empty());
    // Station 0 is included, since the file it had claimed must have been moved out by the station
    // that took it over.
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Drawings(folder / ".claimed" / ("s" + std::to_string(s))).empty()) << s;
    const std::vector<vellum::HistoryRecord> history = History();
    // One record a file, so the killed station's broken-off plot must not have added one of its
    // own.
    EXPECT_EQ(history.size(), size_t(kFiles));
    EXPECT_EQ(std::count_if(history.begin(), history.end(), [](const auto& r) { return r.outcome == "plotted"; }),
              kFiles);
    std::printf("[ figures  ] %d files, %d copies each, %d plotted exactly once (counting copies), %s resumed "
                "(%s), %.1f s\n",
                kFiles, kCopies, exactlyOnce, killedFile.c_str(), resumed.c_str(), seconds);
}

} // namespace
