// The window's part in the history and the journal of plots: Save adds its lines to the history,
// and at start a plot that did not end is offered back to the plot list from the block it was
// plotting, with the entries that were to follow it turned, mirrored and ranged as they were.
#include "station/plot_history.h"
#include "station/plot_journal.h"
#include "support/answer_message.h"
#include "support/main_frame_fixture.h"
#include "support/no_dialog.h"
#include "support/plot_folder.h"
#include "support/read_all.h"
#include "support/virtual_plotter.h"
#include "support/zigzag.h"
#include "ui/file_prompt.h"
#include "ui/plot_list_view.h"

#include <wx/timer.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These tests drive the main frame with tool events and canned dialog answers, then check the plot
// list and the journal and history files on disk. Three of them plant a journal with LeaveJournal
// and call OfferToResumeStoppedPlot. The other two start from plot list entries: one saves to a
// file, one plots to a virtual serial plotter while a timer reads the journal. The journal and the
// history sit at default paths outside the temporary folder, so the fixture clears both before
// each test.
std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/plot/" + name; }

class PlotResumeTest : public MainFrameTest {
protected:
    PlotResumeTest()
    {
        // Two blocks each with the default settings.
        for (const char* name : {"a.plt", "b.plt", "c.plt"}) folder.Write(name, ReadAll(Fixture("example.plt")));
        // Both paths are the same for each test, so a file left by an earlier one would add
        // history lines or raise an offer here. fs::remove returns false for a missing file and
        // does not throw.
        fs::remove(vellum::DefaultJournalPath());
        fs::remove(vellum::DefaultHistoryPath());
    }
    wxString PlotFolder() const override { return folder.path.string(); }

    std::string InFolder(const char* name) const { return (folder.path / name).string(); }

    // The journal a plot of a, b (mirrored, block 2 only) and c (turned, which leaves it one block)
    // leaves when it stops in the second block of a.
    void LeaveJournal(const std::string& program = "window")
    {
        // ASSERT_TRUE below returns from this helper only, so a test goes on after a failed write
        // and fails at its own checks.
        vellum::PlotJournal journal;
        journal.program = program;
        for (const PlotItem& item :
             {PlotItem{InFolder("a.plt"), 0, 1, false, false}, PlotItem{InFolder("b.plt"), 1, 1, false, true},
              PlotItem{InFolder("c.plt"), 0, 0, true, false}})
            journal.entries.push_back(vellum::JournalEntryFor(item));
        journal.entry = 0;
        // The journal counts blocks from 1 and entries from 0, while PlotItem counts blocks from
        // 0. Block 2 of entry 0 is therefore the block a.plt's item calls 1, the last of its range
        // 0 to 1.
        journal.block = 2;
        std::string error;
        ASSERT_TRUE(vellum::WriteJournal(vellum::DefaultJournalPath(), journal, error)) << error;
    }

    void Tool(int id)
    {
        // ProcessEvent runs the handler before it returns, so a save or a plot started here is
        // over when Tool comes back.
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(frame->GetToolBar());
        EXPECT_NO_DIALOG(frame->GetEventHandler()->ProcessEvent(click));
    }

    TempPlotFolder folder;
};

TEST_F(PlotResumeTest, APlotThatDidNotEndIsOfferedBackFromTheBlockItWasPlotting)
{
    LeaveJournal();
    wxString text, caption;
    wxTEST_DIALOG(frame->OfferToResumeStoppedPlot(), AnswerMessage(text, caption, nullptr, wxID_YES));
    EXPECT_EQ(text, wxString::Format(_("The plot of %s stopped at block %d and did not end (a crash, a kill or a "
                                       "power cut)."),
                                     "a.plt", 2) +
                        "\n\n" +
                        _("Put it back on the plot list to plot again from that block, with the entries that were "
                          "to follow it?"));
    const std::vector<PlotItem> rows = frame->GetPlotList()->Items();
    // Fatal, because the loop below indexes three rows.
    ASSERT_EQ(rows.size(), 3u);
    // Only the entry that stopped gets a new range: a.plt went in as 0 to 1 and comes back as 1 to
    // 1. The others keep the range and flags LeaveJournal gave them.
    const struct {
        const char* name;
        int first, last;
        bool rotate, mirror;
    } want[] = {{"a.plt", 1, 1, false, false}, {"b.plt", 1, 1, false, true}, {"c.plt", 0, 0, true, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].path, InFolder(want[i].name)) << i;
        EXPECT_EQ(rows[i].firstBlock, want[i].first) << i;
        EXPECT_EQ(rows[i].lastBlock, want[i].last) << i;
        EXPECT_EQ(rows[i].rotate, want[i].rotate) << i;
        EXPECT_EQ(rows[i].mirror, want[i].mirror) << i;
    }
    EXPECT_FALSE(fs::exists(vellum::DefaultJournalPath())) << "it is offered once";
}

TEST_F(PlotResumeTest, EntriesThatHadGoneOutWholeAreNamedAndNotPutBack)
{
    LeaveJournal();
    vellum::PlotJournal journal;
    ASSERT_TRUE(vellum::ReadJournal(vellum::DefaultJournalPath(), journal));
    journal.entry = 1; // stopped in b, its only block
    // The number counts from the file's first block, not from the entry's range: b.plt's range is
    // 1 to 1 counted from 0, which is block 2 here.
    journal.block = 2;
    std::string error;
    ASSERT_TRUE(vellum::WriteJournal(vellum::DefaultJournalPath(), journal, error));
    wxString text, caption;
    wxTEST_DIALOG(frame->OfferToResumeStoppedPlot(), AnswerMessage(text, caption, nullptr, wxID_YES));
    // find gives npos when the text is missing, and wxNOT_FOUND, -1, converts to that same value.
    EXPECT_NE(text.find(wxString::Format(_("The entries before it had gone to the plotter whole: %s"), "a.plt")),
              wxNOT_FOUND)
        << text;
    const std::vector<PlotItem> rows = frame->GetPlotList()->Items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, InFolder("b.plt"));
    EXPECT_EQ(rows[1].path, InFolder("c.plt"));
}

TEST_F(PlotResumeTest, NoLeavesThePlotListAsItIsAndNoJournalAsksNothing)
{
    LeaveJournal();
    wxString text, caption;
    wxTEST_DIALOG(frame->OfferToResumeStoppedPlot(), AnswerMessage(text, caption, nullptr, wxID_NO));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
    // Refusing uses up the journal just as accepting does.
    EXPECT_FALSE(fs::exists(vellum::DefaultJournalPath()));
    // Nothing left to offer, and the journal of another program's plot is not the window's.
    EXPECT_NO_DIALOG(frame->OfferToResumeStoppedPlot());
    LeaveJournal("watch");
    EXPECT_NO_DIALOG(frame->OfferToResumeStoppedPlot());
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
}

TEST_F(PlotResumeTest, SaveAddsALineForEachEntryToTheHistory)
{
    frame->AddToPlotList(wxArrayString(1, "a.plt"));
    frame->AddToPlotList(wxArrayString(1, "b.plt"));
    const fs::path target = folder.root / "out.plt";
    // The replacement holds target by reference, so it must not outlive this test.
    const vellum::FilePrompt previous =
        vellum::ReplaceFilePrompt([&](const vellum::FilePromptRequest&) { return wxString(target.string()); });
    Tool(CMainFrame::ID_TOOL_SAVE);
    // Put back before the first ASSERT, which could leave the test early.
    vellum::ReplaceFilePrompt(previous);

    std::vector<vellum::HistoryRecord> lines;
    std::string error;
    ASSERT_TRUE(vellum::ReadHistory(vellum::DefaultHistoryPath(), INT64_MIN, lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    for (const vellum::HistoryRecord& line : lines) {
        EXPECT_EQ(line.program, "window");
        EXPECT_EQ(line.outcome, "plotted");
        EXPECT_EQ(line.blocks, 2);
        // Both entries went into one output file, and each line carries the size of that whole
        // file, not its own share.
        EXPECT_EQ(line.bytes, fs::file_size(target));
    }
    EXPECT_EQ(lines[1].file.path, InFolder("b.plt"));
}

TEST_F(PlotResumeTest, WhileAPlotRunsItsJournalNamesTheEntryAndBlockUnderWayAndGoesWhenItEnds)
{
    // A reference, so the changes reach the context's own settings.
    PlotterSettings& settings = context.settings;
    settings.useSerialPort = true;
    settings.portNumber = 1;
    settings.baudRate = 115200;
    settings.flowControl = 5;
    settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    frame->AddToPlotList(wxArrayString(1, "a.plt"));
    frame->AddToPlotList(wxArrayString(1, "zigzag.plt"));
    // The plotter holds the line in the middle of the zigzag.
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--hold-at", "3000", "--hold-for", "2"});
    ASSERT_TRUE(plotter.Started());
    // The key is the portNumber set above. It must be in place before the plot tool opens the
    // port.
    context.station.serialDestinations[1] = plotter.device;

    std::vector<std::pair<int, int>> seen; // entry and block of the journal, while the plot runs
    wxTimer look;
    // Looks that find no readable journal, or one without both entries, are dropped, so seen holds
    // only states of this plot.
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        vellum::PlotJournal journal;
        if (vellum::ReadJournal(vellum::DefaultJournalPath(), journal) && journal.program == "window" &&
            journal.entries.size() == 2)
            seen.emplace_back(journal.entry, journal.block);
    });
    // Started before the tool, since Tool returns only after the plot. The looks come from events
    // handled while the plot runs, and the plotter's hold gives them time to land in the second
    // entry.
    look.Start(100);
    Tool(CMainFrame::ID_TOOL_PLOT);
    look.Stop();
    EXPECT_EQ(plotter.Stop(), 0);

    ASSERT_FALSE(seen.empty()) << "no journal while the plot ran";
    EXPECT_EQ(seen.back().first, 1) << "the hold is in the zigzag";
    // Blocks count from 1, so 0 would mean that no block was named.
    EXPECT_GE(seen.back().second, 1);
    EXPECT_FALSE(fs::exists(vellum::DefaultJournalPath())) << "a plot that ended leaves no journal";
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
    std::vector<vellum::HistoryRecord> lines;
    std::string error;
    ASSERT_TRUE(vellum::ReadHistory(vellum::DefaultHistoryPath(), INT64_MIN, lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].file.path, InFolder("zigzag.plt"));
    EXPECT_EQ(lines[1].outcome, "plotted");
}

} // namespace
