#include "memory_channel.h"
#include "output/plot_job.h"
#include "output_fakes.h"
#include "support/drawing_builders.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"
#include "support/worked_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

namespace fs = std::filesystem;
using vellum::PlotOutcome;

namespace {

// Records every progress call as text and answers false from call number cancelAt on.
class RecordingProgress final : public vellum::PlotProgress {
public:
    bool SetFileCount(int n) override { return Note("files " + std::to_string(n)); }
    bool SetFileIndex(int i) override { return Note("file " + std::to_string(i)); }
    bool SetFileName(const std::string& name) override { return Note("name " + name); }
    bool SetBlockCount(int n) override { return Note("blocks " + std::to_string(n)); }
    bool SetBlockIndex(int i) override { return Note("block " + std::to_string(i)); }
    bool SetBlockNumber(int n) override { return Note("number " + std::to_string(n)); }
    bool SetPointCount(int n) override { return Note("points " + std::to_string(n)); }
    bool SetPointIndex(int i) override
    {
        ++pointCalls;
        if (onPoint) onPoint(i);
        return Note("point " + std::to_string(i));
    }
    // Holds are kept apart from the other calls, whose order the tests compare.
    bool PlotterHeld(uint64_t heldMs, bool ending) override
    {
        held.push_back(heldMs);
        if (ending) ++endingHolds;
        return !(ending && endingHolds > abandonEndAfter);
    }

    std::vector<std::string> calls;
    std::vector<uint64_t> held;
    int endingHolds = 0;
    int abandonEndAfter = INT32_MAX;
    size_t cancelAt = SIZE_MAX;
    int pointCalls = 0;
    std::function<void(int)> onPoint;

private:
    bool Note(std::string s)
    {
        calls.push_back(std::move(s));
        return calls.size() < cancelAt;
    }
};

// Drawings by path; any other path fails to load. A path in notWhole gives its drawing with that
// reading, as a file that was not read whole.
struct Drawings {
    std::map<std::string, CPolylineArray> byPath;
    std::map<std::string, vellum::DrawingRead::Status> notWhole;
    vellum::DrawingLoader Loader()
    {
        return [this](const std::string& path, CPolylineArray& d) -> vellum::DrawingRead {
            d.Clear();
            auto it = byPath.find(path);
            if (it == byPath.end()) return false;
            d = it->second;
            const auto status = notWhole.find(path);
            return status == notWhole.end() ? vellum::DrawingRead(true) : vellum::DrawingRead(status->second);
        };
    }
};

PlotterSettings Settings(bool showBlock, int language = 1)
{
    PlotterSettings s;
    s.showBlock = showBlock;
    s.plotterLanguage = language;
    s.flowControl = 0;
    return s;
}

const std::vector<PointList> kClosedStrip = {{{0, 0}, {20000, 0}, {20000, 1000}, {0, 1000}, {0, 0}}};
const std::vector<PointList> kHook = {{{0, 0}, {1000, 0}, {1000, 500}}};

struct DeviceRun {
    FakeSerialPlotter device;
    RecordingProgress progress;
    Drawings drawings;
    std::vector<std::string> finished;
    vellum::PlotJobResult result;

    void Run(const PlotterSettings& s, const std::vector<PlotItem>& items)
    {
        result = vellum::PlotToDevice(s, items, device.plotter, progress, drawings.Loader(),
                                      [this](const PlotItem& item) { finished.push_back(item.path); });
    }
    const std::string& Stream() const { return device.line->written; }
};

struct FileRun {
    ScratchDir scratch;
    fs::path dir = scratch.Path();
    fs::path target = dir / "Plotter.plt";
    Drawings drawings;
    std::vector<std::string> finished;
    vellum::PlotJobResult result;

    void Run(const PlotterSettings& s, const std::vector<PlotItem>& items)
    {
        CPlotter plotter;
        result = vellum::PlotToFile(s, target.string(), items, plotter, drawings.Loader(),
                                    [this](const PlotItem& item) { finished.push_back(item.path); });
    }
    std::string Stream() const { return ReadAll(target); }
};

PlotItem Item(const std::string& path, int first, int last, bool rotate = false, bool mirror = false)
{
    return PlotItem{path, first, last, rotate, mirror};
}

} // namespace

TEST(PlotToDevice, WorkedExampleWithBlockFrames)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kClosedStrip);
    run.Run(Settings(true), {Item("a.plt", 0, 1)});
    EXPECT_EQ(run.Stream(), kWorkedDeviceStream);
    EXPECT_EQ(run.result.outcome, PlotOutcome::kDone);
    EXPECT_EQ(run.finished, std::vector<std::string>{"a.plt"});
}

TEST(PlotToFile, WorkedExampleWritesFramesFirstAndNoClosingMove)
{
    FileRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kClosedStrip);
    run.Run(Settings(true), {Item("a.plt", 0, 1)});
    EXPECT_EQ(run.Stream(), kWorkedFileStream);
    EXPECT_EQ(run.finished, std::vector<std::string>{"a.plt"});
}

TEST(PlotJob, SinglePolylineWithoutFramesInBothLanguagesAndForms)
{
    const struct {
        int language;
        const char* device;
        const char* file;
    } cases[] = {
        {1, "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU1000,0;PU;PG;", "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU;PG;"},
        {2, ";:U0,0;D1000,0;D1000,500;U1000,0;@;", ";:U0,0;D1000,0;D1000,500;@;"},
    };
    for (const auto& c : cases) {
        DeviceRun device;
        device.drawings.byPath["a.plt"] = MakeDrawing(kHook);
        device.Run(Settings(false, c.language), {Item("a.plt", 0, 0)});
        EXPECT_EQ(device.Stream(), c.device);
        FileRun file;
        file.drawings.byPath["a.plt"] = MakeDrawing(kHook);
        file.Run(Settings(false, c.language), {Item("a.plt", 0, 0)});
        EXPECT_EQ(file.Stream(), c.file);
    }
}

// With nothing to plot the plotter used to get its initialisation and end commands, and PG feeds a
// roll plotter's paper: no channel is opened, and no plot file written.
TEST(PlotJob, MissingFilesAreSkippedAndKeptAndNothingIsSentForThem)
{
    DeviceRun device;
    device.Run(Settings(true), {Item("gone1.plt", 0, 0), Item("gone2.plt", 0, 3)});
    EXPECT_TRUE(device.device.line->opened.empty());
    EXPECT_EQ(device.Stream(), "");
    EXPECT_EQ(device.result.outcome, PlotOutcome::kDone);
    EXPECT_EQ(device.result.skipped, (std::vector<size_t>{0, 1}));
    ASSERT_EQ(device.result.skipReasons.size(), 2u);
    // The system's reason travels with the entry, so the operator hears why.
    EXPECT_EQ(device.result.skipReasons[0].why, vellum::SkipReason::kUnreadable);
    EXPECT_EQ(device.result.skipReasons[0].error, ENOENT);
    EXPECT_TRUE(device.finished.empty());

    FileRun file;
    file.Run(Settings(true), {Item("gone1.plt", 0, 0)});
    EXPECT_FALSE(fs::exists(file.target));
    EXPECT_EQ(file.result.skipped, std::vector<size_t>{0});
    EXPECT_TRUE(file.finished.empty());
}

// A drawing wider than 32-bit coordinates once went out as gigabytes of strokes piled at one
// point. Refused before any of it is sent, in both forms, even for a range a stale row gave.
TEST(PlotJob, DrawingNoPlotterCanTakeIsSkippedBeforeAnyOfItIsSent)
{
    const CPolylineArray corners = MakeDrawing({{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {0, 5}}});
    DeviceRun device;
    device.drawings.byPath["corners.plt"] = corners;
    device.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    device.Run(Settings(false), {Item("corners.plt", 0, 5), Item("a.plt", 0, 0)});
    EXPECT_EQ(device.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU1000,0;PU;PG;");
    EXPECT_EQ(device.result.skipped, std::vector<size_t>{0});
    ASSERT_EQ(device.result.skipReasons.size(), 1u);
    EXPECT_EQ(device.result.skipReasons[0].why, vellum::SkipReason::kTooLarge);
    EXPECT_EQ(device.result.skipReasons[0].size.why, vellum::SizeRefusal::kExtent);
    EXPECT_EQ(device.result.skipReasons[0].size.figure, 4294967295);
    EXPECT_EQ(device.finished, std::vector<std::string>{"a.plt"});

    FileRun file;
    file.drawings.byPath["corners.plt"] = corners;
    file.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    file.Run(Settings(false), {Item("corners.plt", 0, 5), Item("a.plt", 0, 0)});
    EXPECT_EQ(file.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU;PG;");
    ASSERT_EQ(file.result.skipReasons.size(), 1u);
    EXPECT_EQ(file.result.skipReasons[0].why, vellum::SkipReason::kTooLarge);
}

// Each drawing alone fits, but laid after the ones before it the last would pass the largest
// coordinate, where its points would pile up: it is refused, and the ones after it still go.
TEST(PlotJob, EntryPastThePaperTheEntriesBeforeItLeaveIsSkipped)
{
    PlotterSettings s = Settings(false);
    s.blockLength = 100.0f; // 3937008 units
    const int32_t block = vellum::BlockLengthUnits(s);
    const CPolylineArray long500 = MakeDrawing({{{0, 0}, {block * 500, 1000}}}); // 1968504000 units
    for (const bool toFile : {false, true}) {
        const std::vector<PlotItem> items = {Item("long.plt", 0, 499), Item("long.plt", 0, 99), Item("a.plt", 0, 0)};
        vellum::PlotJobResult result;
        if (toFile) {
            FileRun file;
            file.drawings.byPath["long.plt"] = long500;
            file.drawings.byPath["a.plt"] = MakeDrawing(kHook);
            file.Run(s, items);
            result = file.result;
        } else {
            DeviceRun device;
            device.drawings.byPath["long.plt"] = long500;
            device.drawings.byPath["a.plt"] = MakeDrawing(kHook);
            device.Run(s, items);
            result = device.result;
        }
        EXPECT_EQ(result.skipped, std::vector<size_t>{1}) << toFile;
        ASSERT_EQ(result.skipReasons.size(), 1u);
        EXPECT_EQ(result.skipReasons[0].why, vellum::SkipReason::kTooLarge);
        EXPECT_EQ(result.skipReasons[0].size.why, vellum::SizeRefusal::kPaperAfterOthers);
        EXPECT_EQ(result.skipReasons[0].size.figure, int64_t{block} * 600);
        EXPECT_EQ(result.finished, 2u);
    }
}

// A file that changed while it was read, or a DXF cut short, gave only a part of its drawing: it
// is not plotted and stays, with its reason, in both forms.
TEST(PlotJob, FilesNotReadWholeAreSkippedWithTheirReasons)
{
    const auto prepare = [](Drawings& drawings) {
        for (const char* path : {"changing.plt", "cut.dxf", "a.plt"}) drawings.byPath[path] = MakeDrawing(kHook);
        drawings.notWhole["changing.plt"] = vellum::DrawingRead::kChanged;
        drawings.notWhole["cut.dxf"] = vellum::DrawingRead::kCutShort;
    };
    const std::vector<PlotItem> items = {Item("changing.plt", 0, 0), Item("cut.dxf", 0, 0), Item("a.plt", 0, 0)};
    DeviceRun device;
    prepare(device.drawings);
    device.Run(Settings(false), items);
    EXPECT_EQ(device.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU1000,0;PU;PG;");
    EXPECT_EQ(device.result.skipped, (std::vector<size_t>{0, 1}));
    ASSERT_EQ(device.result.skipReasons.size(), 2u);
    EXPECT_EQ(device.result.skipReasons[0].why, vellum::SkipReason::kChanged);
    EXPECT_EQ(device.result.skipReasons[1].why, vellum::SkipReason::kCutShort);
    EXPECT_EQ(device.finished, std::vector<std::string>{"a.plt"});

    FileRun file;
    prepare(file.drawings);
    file.Run(Settings(false), items);
    EXPECT_EQ(file.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU;PG;");
    EXPECT_EQ(file.result.skipped, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(file.finished, std::vector<std::string>{"a.plt"});
}

// A drawing of 10 units or less along one axis counts no block; taken literally the job would
// place block -1 of it.
TEST(PlotJob, DrawingWithoutBlocksIsSkippedAndKeptLikeAnEmptyOne)
{
    DeviceRun device;
    device.drawings.byPath["line.plt"] = MakeDrawing({{{0, 0}, {30000, 0}}});
    device.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    device.Run(Settings(false), {Item("line.plt", 0, -1), Item("a.plt", 0, 0)});
    EXPECT_EQ(device.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU1000,0;PU;PG;");
    EXPECT_EQ(device.result.skipped, std::vector<size_t>{0});
    ASSERT_EQ(device.result.skipReasons.size(), 1u);
    EXPECT_EQ(device.result.skipReasons[0].why, vellum::SkipReason::kNoBlock);
    EXPECT_EQ(device.finished, std::vector<std::string>{"a.plt"});
    // The skipped entry repeats its file number, as an empty drawing does.
    const std::vector<std::string> head(device.progress.calls.begin(), device.progress.calls.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"files 2", "name line", "file 1", "blocks 0", "file 1", "name a",
                                              "file 2", "blocks 1", "number 1"}));
}

TEST(PlotJob, BlocksAreLaidEndToEndAcrossEntries)
{
    // One strip of 4 blocks; blocks 3 and 4 of it go to X = 0 and one block length on, and the
    // next entry starts two block lengths on.
    const std::vector<PointList> longLine = {{{0, 0}, {0, 200}}, {{0, 100}, {62000, 100}}};
    DeviceRun run;
    run.drawings.byPath["long.plt"] = MakeDrawing(longLine);
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.Run(Settings(false), {Item("long.plt", 2, 3), Item("a.plt", 0, 0)});
    EXPECT_EQ(run.Stream(), "IN;PU0,0;"
                            "PU0,100;PD15749,100;"     // block 2: 31496..47245 moved back by 31496
                            "PU15748,100;PD30504,100;" // block 3: 47244..62000
                            "PU31496,0;PD32496,0;PD32496,500;"
                            "PU32496,0;PU;PG;");
    FileRun file;
    file.drawings = run.drawings;
    file.Run(Settings(false), {Item("long.plt", 2, 3), Item("a.plt", 0, 0)});
    EXPECT_EQ(file.Stream(),
              "IN;PU0,0;PU0,100;PD15749,100;PU15748,100;PD30504,100;PU31496,0;PD32496,0;PD32496,500;PU;PG;");
}

TEST(PlotJob, BlockOfTheSecondStripIsMovedDownToTheFirst)
{
    // Two strips (47244 wide) of 1 block each; block 1 is in the second strip.
    const std::vector<PointList> tall = {{{0, 0}, {1000, 0}}, {{0, 50000}, {1000, 50000}}};
    DeviceRun run;
    run.drawings.byPath["t.plt"] = MakeDrawing(tall);
    run.Run(Settings(false), {Item("t.plt", 1, 1)});
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PU0,2756;PD1000,2756;PU1000,0;PU;PG;");
}

TEST(PlotJob, BlockBeyondTheDrawingSendsOnlyItsFrameAtTheOrigin)
{
    DeviceRun device;
    device.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    device.Run(Settings(true), {Item("a.plt", 5, 5)});
    // The device form builds the frame with AddPoint: the left edge and the box shrink to one point each.
    EXPECT_EQ(device.Stream(), "IN;PU0,0;PU0,0;PU0,0;PU0,0;PU;PG;");
    FileRun file;
    file.drawings = device.drawings;
    file.Run(Settings(true), {Item("a.plt", 5, 5)});
    EXPECT_EQ(file.Stream(), "IN;PU0,0;PU0,0;PD0,0;PU0,0;PD0,0;PD0,0;PD0,0;PU;PG;");
}

TEST(PlotJob, RotationAndMirrorApplyBeforeNormalising)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.Run(Settings(false), {Item("a.plt", 0, 0, true, true)});
    // Turned: (0,0) (0,1000) (-500,1000); mirrored top to bottom; moved to the origin.
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PU500,1000;PD500,0;PD0,0;PU500,0;PU;PG;");
}

TEST(PlotToDevice, ProgressFollowsFilesBlocksAndPoints)
{
    DeviceRun run;
    run.drawings.byPath["/plots/a.plt"] = MakeDrawing(kClosedStrip);
    run.Run(Settings(true), {Item("/plots/a.plt", 0, 1)});
    std::vector<std::string> expected = {"files 1", "name a", "file 1", "blocks 2", "number 1", "block 1", "points 11"};
    for (int i = 1; i <= 11; ++i) expected.push_back("point " + std::to_string(i));
    for (const char* s : {"number 2", "block 2", "points 8"}) expected.push_back(s);
    for (int i = 1; i <= 8; ++i) expected.push_back("point " + std::to_string(i));
    EXPECT_EQ(run.progress.calls, expected);
}

TEST(PlotToDevice, RefusedCommandIsRetriedWithAProgressCallBeforeEachAttempt)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    // The line holds after "IN;PU0,0;PU0,0;PD10"; three retries later it opens again.
    run.device.line->room = 19;
    int retries = 0;
    run.progress.onPoint = [&](int c) {
        if (c == 2 && ++retries == 4) run.device.line->room = 1000;
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PD1000,500;PU1000,0;PU;PG;");
    EXPECT_EQ(retries, 4);
    EXPECT_EQ(run.result.outcome, PlotOutcome::kDone);
}

TEST(PlotToDevice, CancelDuringRetryEndsTheJobAndKeepsTheEntry)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.drawings.byPath["b.plt"] = MakeDrawing(kHook);
    run.device.line->room = 21; // "IN;PU0,0;PU0,0;PD1000" of the first entry
    run.progress.onPoint = [&](int) {
        if (run.progress.pointCalls == 5) {
            run.progress.cancelAt = run.progress.calls.size() + 1;
            run.device.line->room = 1000; // the plotter takes data again for the end sequence
        }
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0), Item("b.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_TRUE(run.finished.empty());
    // The broken command is completed, then the pen goes up at the largest x sent (the first
    // point's) and the end command follows, each once.
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PU0,0;PU;PG;");
}

// A cancel finds the line full of the plot; a single try of each end command used to be refused,
// leaving the pen down and the plotter waiting.
TEST(PlotToDevice, EndSequenceAfterCancelWaitsForTheLineToTakeIt)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.device.line->room = 21;
    run.progress.cancelAt = 10; // at the retry of "PD1000,0;", of which "PD1000" went out
    run.device.line->onWait = [](FakeLineState& l) {
        if (l.waits == 35) l.room = 1000; // the plotter takes data again during the end sequence
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PU0,0;PD1000,0;PU0,0;PU;PG;");
}

// A plotter that holds for ever is waited on, with the time it has held growing, until the
// operator abandons the wait; that is reported, never taken for a delivered end.
TEST(PlotToDevice, EndSequenceWaitsUntilTheOperatorAbandonsItAndSaysSo)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.device.line->room = 9; // the initialisation only
    run.progress.cancelAt = 1;
    run.progress.abandonEndAfter = 600;
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.Stream(), "IN;PU0,0;");
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_EQ(run.result.end, vellum::EndOutcome::kAbandoned);
    ASSERT_EQ(run.progress.endingHolds, 601);
    // Each wait between two questions is short, and the hold is measured from the last byte taken.
    EXPECT_GE(run.progress.held.back(), 600u * 100u);
    EXPECT_LE(run.device.clock.slept, 601u * 1000u);
}

TEST(PlotToDevice, FinishedEntriesAreReportedAsTheyFinish)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.drawings.byPath["b.plt"] = MakeDrawing(kHook);
    run.progress.onPoint = [&](int) {
        if (run.progress.pointCalls == 4) run.progress.cancelAt = run.progress.calls.size() + 1;
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0), Item("b.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_EQ(run.finished, std::vector<std::string>{"a.plt"});
}

TEST(PlotToDevice, ChannelThatDoesNotOpenStillRunsTheEndSequenceHarmlessly)
{
    DeviceRun run;
    run.device.line->failOpen = ENOENT;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kOpenFailed);
    EXPECT_TRUE(run.progress.calls.empty());
    EXPECT_TRUE(run.finished.empty());
    EXPECT_EQ(run.device.clock.slept, 0u); // a closed plotter does not pause
}

TEST(PlotToDevice, EmptyListDoesNotOpenTheChannel)
{
    DeviceRun run;
    run.Run(Settings(false), {});
    EXPECT_TRUE(run.device.line->opened.empty());
}

TEST(PlotToFile, UnwritableTargetIsReportedAndNothingIsFinished)
{
    FileRun run;
    run.target = run.dir / "missing" / "Plotter.plt";
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kOpenFailed);
    EXPECT_TRUE(run.finished.empty());
}

// A device that goes away in mid-job used to be retried for ever. The job ends at once, sends
// nothing more, keeps the unfinished entries and says where it stopped.
TEST(PlotToDevice, FailedChannelEndsTheJobAtOnceAndSaysWhereItStopped)
{
    DeviceRun run;
    run.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    run.drawings.byPath["b.plt"] = MakeDrawing(kClosedStrip);
    run.progress.onPoint = [&](int) {
        if (run.progress.calls.size() > 2 && run.device.line->written.size() > 60) run.device.line->hungUp = true;
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0), Item("b.plt", 0, 1)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kChannelFailed);
    EXPECT_EQ(run.result.end, vellum::EndOutcome::kNotSent);
    EXPECT_EQ(run.result.failure.device, "/dev/fake1");
    EXPECT_EQ(run.result.failure.error, EIO);
    EXPECT_EQ(run.finished, std::vector<std::string>{"a.plt"});
    EXPECT_EQ(run.result.stoppedPath, "b.plt");
    EXPECT_GE(run.result.stoppedBlock, 1);
    // Nothing after the failure: no closing move, no end command.
    EXPECT_EQ(run.Stream().find("PU;PG;"), std::string::npos);
    EXPECT_LT(run.device.clock.slept, 1000u);
}

// After a cancel the queued plot data is dropped and the end sequence follows a whole command.
TEST(PlotToDevice, CancelDropsTheQueuedPlotAndEndsOnAWholeCommand)
{
    DeviceRun run;
    std::vector<PointList> long_line(1);
    for (int i = 0; i < 400; ++i) long_line[0].push_back({i * 10, (i % 2) * 100});
    run.drawings.byPath["a.plt"] = MakeDrawing(long_line);
    run.device.line->drainPerQuery = 3; // the line is slower than the job
    run.progress.onPoint = [&](int c) {
        if (c == 300) run.progress.cancelAt = run.progress.calls.size() + 1;
    };
    run.Run(Settings(false), {Item("a.plt", 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_EQ(run.result.end, vellum::EndOutcome::kDelivered);
    EXPECT_GT(run.device.line->discarded, 100);
    const std::string& stream = run.Stream();
    EXPECT_EQ(stream.substr(stream.size() - 6), "PU;PG;");
    // Every command whole: the stream splits into commands that each name a pen and a point.
    const size_t start = std::string("IN;PU0,0;").size();
    ASSERT_EQ(stream.compare(0, start, "IN;PU0,0;"), 0);
    const std::string body = stream.substr(start, stream.size() - start - 6);
    int commands = 0;
    for (size_t at = 0; at < body.size(); ++commands) {
        const size_t end = body.find(';', at);
        ASSERT_NE(end, std::string::npos) << body.substr(at);
        const std::string command = body.substr(at, end - at);
        EXPECT_TRUE(command.rfind("PU", 0) == 0 || command.rfind("PD", 0) == 0) << command;
        const size_t comma = command.find(',');
        EXPECT_NE(comma, std::string::npos) << command;
        EXPECT_EQ(command.find_first_not_of("-0123456789", 2), comma) << command;
        EXPECT_EQ(command.find_first_not_of("-0123456789", comma + 1), std::string::npos) << command;
        at = end + 1;
    }
    EXPECT_LT(commands, 300);
}

// Any channel serves the job: in memory it gives the worked stream, and one that breaks part-way
// stops the job with nothing sent after the break.
TEST(PlotToDevice, RunsOnAnyChannel)
{
    for (size_t failAfter : {std::numeric_limits<size_t>::max(), size_t(40)}) {
        std::string sent; // what the channel took, kept beyond its life
        vellum::PlotterChannels channels;
        channels.makeDeviceChannel = [&sent, failAfter](const PlotterSettings&, vellum::ChannelFailure&) {
            auto channel = std::make_unique<MemoryChannel>();
            channel->failAfter = failAfter;
            channel->copy = &sent;
            return channel;
        };
        CPlotter plotter(channels);
        RecordingProgress progress;
        Drawings drawings;
        drawings.byPath["a.plt"] = MakeDrawing(kClosedStrip);
        std::string received;
        const auto result = vellum::PlotToDevice(Settings(true), {Item("a.plt", 0, 1)}, plotter, progress,
                                                 drawings.Loader(), [&](const PlotItem&) { received = sent; });
        const std::string worked = kWorkedDeviceStream;
        if (failAfter == std::numeric_limits<size_t>::max()) {
            EXPECT_EQ(result.outcome, PlotOutcome::kDone);
            EXPECT_EQ(result.end, vellum::EndOutcome::kDelivered);
            // Finished only once the end commands, too, have gone out.
            EXPECT_EQ(received, worked);
        } else {
            EXPECT_EQ(result.outcome, PlotOutcome::kChannelFailed);
            EXPECT_EQ(result.failure.device, "memory");
            EXPECT_EQ(result.stoppedBlock, 1);
            EXPECT_EQ(received, ""); // the entry never finished
        }
        EXPECT_FALSE(plotter.IsOpen());
    }
}

namespace {

// The worked strip (two blocks) on a fake line that hangs up two points into block 2.
struct BrokenInBlockTwo : DeviceRun {
    explicit BrokenInBlockTwo(bool countsQueue, long drainPerQuery)
    {
        drawings.byPath["a.plt"] = MakeDrawing(kClosedStrip);
        device.line->countsQueue = countsQueue;
        device.line->drainPerQuery = drainPerQuery;
        progress.onPoint = [this](int point) {
            const bool inBlockTwo =
                std::find(progress.calls.begin(), progress.calls.end(), "number 2") != progress.calls.end();
            if (inBlockTwo && point == 3) device.line->hungUp = true;
        };
        Run(Settings(true), {Item("a.plt", 0, 1)});
    }
};

} // namespace

// The block named to start again used to be the one being sent, though the line still held part
// of the block before: following the advice lost it.
TEST(PlotToDevice, PlaceToStartAgainIsTheFirstBlockTheLineMayStillHold)
{
    const struct {
        const char* line;
        bool countsQueue;
        long drainPerQuery;
        int restart;
    } cases[] = {
        {"a line that carried block 1 whole", true, std::numeric_limits<long>::max(), 2},
        {"a slow line still holding part of block 1", true, 1, 1},
        {"a pseudo-terminal, which cannot tell", false, std::numeric_limits<long>::max(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const BrokenInBlockTwo run(c.countsQueue, c.drainPerQuery);
        EXPECT_EQ(run.result.outcome, PlotOutcome::kChannelFailed);
        EXPECT_EQ(run.result.stoppedPath, "a.plt");
        EXPECT_EQ(run.result.stoppedBlock, c.restart);
        EXPECT_TRUE(run.finished.empty());
    }
}

// The window dropped its rows while the plotter had yet to take their end; they go once it has.
TEST(PlotToDevice, EntriesAreFinishedOnlyOnceTheEndHasReachedThePlotter)
{
    DeviceRun watched;
    watched.drawings.byPath["a.plt"] = MakeDrawing(kHook);
    watched.drawings.byPath["b.plt"] = MakeDrawing(kHook);
    watched.device.line->drainPerQuery = 5; // the line is slower than the job
    std::vector<std::string> carriedWhenFinished;
    vellum::PlotToDevice(Settings(false), {Item("a.plt", 0, 0), Item("b.plt", 0, 0)}, watched.device.plotter,
                         watched.progress, watched.drawings.Loader(),
                         [&](const PlotItem&) { carriedWhenFinished.push_back(watched.device.line->onLine); });
    ASSERT_EQ(carriedWhenFinished.size(), 2u);
    for (const std::string& carried : carriedWhenFinished) EXPECT_EQ(carried, watched.device.line->written);
    EXPECT_EQ(watched.device.line->written.substr(watched.device.line->written.size() - 6), "PU;PG;");
}

// A cancel says how much plot data the line still queued where it can count it; where it cannot,
// the plotter may still draw all it received.
TEST(PlotToDevice, CancelTellsWhetherTheLineCouldCountWhatItDropped)
{
    for (const bool counts : {true, false}) {
        SCOPED_TRACE(counts);
        DeviceRun run;
        std::vector<PointList> longLine(1);
        for (int i = 0; i < 400; ++i) longLine[0].push_back({i * 10, (i % 2) * 100});
        run.drawings.byPath["a.plt"] = MakeDrawing(longLine);
        run.device.line->countsQueue = counts;
        run.device.line->drainPerQuery = 3;
        run.progress.onPoint = [&](int c) {
            if (c == 300) run.progress.cancelAt = run.progress.calls.size() + 1;
        };
        run.Run(Settings(false), {Item("a.plt", 0, 0)});
        EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
        EXPECT_EQ(run.result.lineQueueKnown, counts);
        EXPECT_EQ(run.result.lineQueueDropped, counts ? size_t(run.device.line->discarded) : 0u);
        if (counts) {
            EXPECT_GT(run.result.lineQueueDropped, 0u);
        }
    }
}

// Writing the plot file over one of its drawings destroyed the drawing.
TEST(PlotToFile, TargetThatIsOneOfTheDrawingsIsRefusedAndKept)
{
    FileRun run;
    {
        std::ofstream(run.target) << "IN;PU0,0;PD1000,0;";
    }
    run.drawings.byPath[run.target.string()] = MakeDrawing(kHook);
    run.Run(Settings(false), {Item(run.target.string(), 0, 0)});
    EXPECT_EQ(run.result.outcome, PlotOutcome::kOpenFailed);
    EXPECT_EQ(run.result.failure.Reason(), "it is one of the drawings to plot");
    EXPECT_EQ(run.Stream(), "IN;PU0,0;PD1000,0;");
}

TEST(PlotToFile, CancelKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    FileRun run;
    {
        std::ofstream(run.target) << "old";
    }
    run.drawings.byPath["a.plt"] = MakeDrawing(kClosedStrip);
    RecordingProgress progress;
    progress.cancelAt = 2; // at the second block
    CPlotter plotter;
    run.result = vellum::PlotToFile(Settings(true), run.target.string(), {Item("a.plt", 0, 1)}, plotter,
                                    run.drawings.Loader(), nullptr, &progress);
    EXPECT_EQ(run.result.outcome, PlotOutcome::kCancelled);
    EXPECT_EQ(run.Stream(), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(run.dir), fs::directory_iterator()), 1);
}
