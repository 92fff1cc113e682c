// The "Plot" and "Save" tools end to end from the window: the plot list into a plot file through
// the file prompt, and to a serial plotter, the virtual plotter on a pseudo-terminal, with the
// progress dialog shown and answered as the operator would.
#include "app/plotterapp.h"
#include "support/answer_message.h"
#include "support/cancelled_plot.h"
#include "support/expect_modal.h"
#include "support/handshake_stream.h"
#include "support/main_frame_fixture.h"
#include "support/no_dialog.h"
#include "support/plot_folder.h"
#include "support/read_all.h"
#include "support/virtual_plotter.h"
#include "support/worked_streams.h"
#include "support/zigzag.h"
#include "ui/file_prompt.h"
#include "ui/plotprogressdlg.h"
#include "ui/plotterview.h"

#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/plot/" + name; }

// Stops the plotter; everything it received.
std::string Received(VirtualPlotter& plotter)
{
    EXPECT_EQ(plotter.Stop(), 0);
    return plotter.Received();
}

// The number in a text that shows one, as the seconds of a wait in any language; -1 without one.
long SecondsShown(const wxString& text)
{
    wxString digits;
    for (const wxUniChar c : text)
        if (c >= '0' && c <= '9') digits += c;
    long seconds = -1;
    return digits.ToLong(&seconds) ? seconds : -1;
}

// Answers the plot file prompt with path and keeps what it was asked, for as long as it lives.
class AnswerFilePrompt {
public:
    explicit AnswerFilePrompt(const wxString& path)
        : previous(vellum::ReplaceFilePrompt([this, path](const vellum::FilePromptRequest& request) {
              asked.push_back(request);
              return path;
          }))
    {}
    explicit AnswerFilePrompt(const fs::path& path) : AnswerFilePrompt(wxString(path.string())) {}
    ~AnswerFilePrompt() { vellum::ReplaceFilePrompt(previous); }

    std::vector<vellum::FilePromptRequest> asked;

private:
    vellum::FilePrompt previous;
};

// The message that lists the entries a plot passed over, each with its reason.
wxString NotPlotted(const std::vector<std::pair<wxString, wxString>>& lines)
{
    wxString text = _("These entries were not plotted and stay on the plot list:");
    for (const auto& [name, reason] : lines) text += "\n" + wxString::Format(_("%s: %s"), name, reason);
    return text;
}

class PlotJobTest : public MainFrameTest {
protected:
    PlotJobTest() { folder.Write("example.plt", ReadAll(Fixture("example.plt"))); }
    wxString PlotFolder() const override { return folder.path.string(); }

    void SetUp() override
    {
        MainFrameTest::SetUp();
        // The worked example's settings, to serial port 1 with XON/XOFF.
        PlotterSettings& settings = context.settings;
        settings.useSerialPort = true;
        settings.portNumber = 1;
        settings.baudRate = 115200;
        settings.flowControl = 5;
    }

    void Add(const std::vector<wxString>& names)
    {
        wxArrayString list;
        for (const wxString& name : names) list.Add(name);
        frame->AddToPlotList(list);
    }
    std::vector<wxString> Rows() const
    {
        std::vector<wxString> names;
        for (long row = 0; row < frame->GetPlotList()->GetItemCount(); ++row)
            names.push_back(frame->GetPlotList()->GetItemText(row));
        return names;
    }
    void Tool(int id)
    {
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(frame->GetToolBar());
        frame->GetEventHandler()->ProcessEvent(click);
    }
    // Serial port 1 of the settings is the virtual plotter's pseudo-terminal.
    void MapPort(const std::string& device) { context.station.serialDestinations[1] = device; }

    static CPlotProgressDlg* Progress()
    {
        return dynamic_cast<CPlotProgressDlg*>(wxWindow::FindWindowById(CPlotProgressDlg::ID_CPLOTPROGRESSDLG));
    }
    // The operator presses "Quit" on the progress dialog.
    static void ClickQuit()
    {
        CPlotProgressDlg* dialog = Progress();
        ASSERT_NE(dialog, nullptr);
        wxWindow* quit = dialog->FindWindow(wxID_EXIT);
        wxCommandEvent click(wxEVT_BUTTON, wxID_EXIT);
        click.SetEventObject(quit);
        quit->GetEventHandler()->ProcessEvent(click);
    }
    // After a plot the dialog is gone and the window takes input again.
    void ExpectProgressGone()
    {
        FlushEvents();
        EXPECT_EQ(Progress(), nullptr);
        EXPECT_TRUE(frame->IsEnabled());
    }

    TempPlotFolder folder;
};

TEST_F(PlotJobTest, SaveReplacesTheChosenFileWithTheWorkedStreamAndKeepsUnreadableRows)
{
    const fs::path target = folder.root / "out.plt";
    std::ofstream(target) << std::string(4000, 'x');
    Add({"missing.plt", "example.plt"});
    ShowFile(frame->GetPlotView(), "example.plt");

    AnswerFilePrompt prompt(target);
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption));
    EXPECT_EQ(text, NotPlotted({{"missing.plt", _("the file is missing")}}));

    ASSERT_EQ(prompt.asked.size(), 1u);
    const vellum::FilePromptRequest& asked = prompt.asked[0];
    EXPECT_EQ(asked.message, _("Choose plotter file name"));
    EXPECT_EQ(asked.folder, PlotFolder());
    EXPECT_EQ(asked.name, "Plotter");
    EXPECT_EQ(asked.extension, ".plt");
    EXPECT_EQ(asked.filter, _("HPGL file (*.plt)|*.plt|All files (*.*)|*.*"));
    EXPECT_EQ(asked.flags, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(asked.parent, frame);
    EXPECT_EQ(ReadAll(target), kWorkedFileStream);
    EXPECT_EQ(Rows(), std::vector<wxString>{"missing.plt"});
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), wxString());
}

// Entries used to be skipped without a word. Now one message after the plot names each with its
// reason, and they stay on the list.
TEST_F(PlotJobTest, SkippedEntriesAreListedWithTheirReasonsInOneMessage)
{
    struct Case {
        const char* name;
        float blockLength;
        std::vector<wxString> rows;
        std::vector<std::pair<wxString, wxString>> skipped;
    };
    folder.Write("notes.txt", "no drawing here");
    const Case cases[] = {
        {"MissingAndEmpty",
         0.4f,
         {"missing.plt", "notes.txt", "example.plt"},
         {{"missing.plt", _("the file is missing")}, {"notes.txt", _("the file holds no drawing")}}},
        {"NoBlock",
         0.0f,
         {"example.plt"},
         {{"example.plt", _("the drawing has no print block at the current block size")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->GetPlotList()->RemoveAllRows();
        context.settings.blockLength = c.blockLength;
        Add(c.rows);
        AnswerFilePrompt prompt(folder.root / "out.plt");
        wxString text, caption;
        long icon = 0;
        wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption, &icon));
        EXPECT_EQ(text, NotPlotted(c.skipped));
        EXPECT_EQ(caption, _("Information"));
        EXPECT_EQ(icon, wxICON_ERROR);
        std::vector<wxString> left;
        for (const auto& line : c.skipped) left.push_back(line.first);
        EXPECT_EQ(Rows(), left);
    }
}

// A file added to the plot list while it was still being written used to keep its first block
// count, and Save wrote only those blocks of the finished file without a word. Now its row is
// counted again before the plot and the operator is asked, told what changed.
TEST_F(PlotJobTest, FileChangedSinceItWasAddedIsCountedAgainAndSaidBeforeThePlot)
{
    folder.Write("growing.plt", RectanglePlt(BLOCK_LENGTH + 11, 1000));
    Add({"growing.plt"});
    ASSERT_EQ(frame->GetPlotList()->GetItemText(0, 1), "2");
    folder.Write("growing.plt", RectanglePlt(4 * BLOCK_LENGTH + 11, 1000));
    const auto question = [](int was) {
        return _("These files changed since they were put on the plot list and were counted again:") + "\n" +
               wxString::Format(_("%s: now %d blocks (was %d), blocks %d to %d to plot"), "growing.plt", 5, was, 1, 5) +
               "\n\n" + _("Plot the list now?");
    };

    // No plots nothing, to the plotter or into a file, and the row shows the file as it now is.
    const fs::path target = folder.root / "out.plt";
    for (const int tool : {CMainFrame::ID_TOOL_PLOT, CMainFrame::ID_TOOL_SAVE}) {
        AnswerFilePrompt prompt(target);
        wxString text, caption;
        wxTEST_DIALOG(Tool(tool), AnswerMessage(text, caption, nullptr, wxID_NO));
        EXPECT_EQ(text, question(tool == CMainFrame::ID_TOOL_PLOT ? 2 : 5));
        EXPECT_EQ(caption, _("Information"));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(Rows(), std::vector<wxString>{"growing.plt"});
        EXPECT_EQ(frame->GetPlotList()->GetItemText(0, 1), "5");
        // Counted again, it is said again only when the file changes once more.
        folder.Write("growing.plt", RectanglePlt(4 * BLOCK_LENGTH + 11, 1000) + "PU;");
    }
    AnswerFilePrompt prompt(target);
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption, nullptr, wxID_YES));
    EXPECT_EQ(text, question(5));
    // All five blocks, out to the far end of the finished drawing.
    EXPECT_NE(ReadAll(target).find("PD63003,0;"), std::string::npos) << ReadAll(target);
    EXPECT_TRUE(Rows().empty());
}

// A file that was not read whole is shown as nothing, the caption says why, and a plot passes it
// over with that reason.
TEST_F(PlotJobTest, DxfCutShortIsSaidInThePreviewAndNotPlotted)
{
    const std::string whole = ReadAll(std::string(VELLUM_FIXTURES) + "/drawings/piece.dxf");
    folder.Write("cut.dxf", whole.substr(0, whole.size() / 2));
    Add({"cut.dxf"});
    SelectRow(frame->GetPlotList(), 0);
    EXPECT_EQ(frame->GetTitle(),
              wxString::Format(_("%s: %s"), "cut.dxf", _("the file is cut short")) + _(" - ") + _("CMainFrame"));
    EXPECT_EQ(frame->GetPlotView()->GetDrawing().GetCount(), 0);

    AnswerFilePrompt prompt(folder.root / "out.plt");
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption));
    EXPECT_EQ(text, NotPlotted({{"cut.dxf", _("the file is cut short")}}));
    EXPECT_EQ(Rows(), std::vector<wxString>{"cut.dxf"});
}

TEST_F(PlotJobTest, SaveCancelledInTheToolkitsSelectorWritesNothing)
{
    Add({"example.plt"});
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(Rows(), std::vector<wxString>{"example.plt"});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST_F(PlotJobTest, SaveIntoAFolderThatDoesNotExistSaysOpenFileError)
{
    Add({"example.plt"});
    AnswerFilePrompt prompt(folder.root / "gone" / "out.plt");
    wxString text, caption;
    long icon = 0;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption, &icon));
    // The message names the file and the system's reason below it; it keeps its caption and
    // looks like the error it is.
    EXPECT_TRUE(text.StartsWith(_("Open file error!"))) << text;
    EXPECT_NE(text.Find((folder.root / "gone" / "out.plt").string()), wxNOT_FOUND) << text;
    EXPECT_EQ(caption, _("Information"));
    EXPECT_EQ(icon, wxICON_ERROR);
    EXPECT_EQ(Rows(), std::vector<wxString>{"example.plt"});
}

TEST_F(PlotJobTest, SaveThatCannotBeWrittenSaysSoAndLeavesTheOldFile)
{
    const fs::path target = folder.root / "out.plt";
    std::ofstream(target) << "old plot";
    Add({"example.plt"});
    // Files of this process may not grow past 100 bytes, as on a full disk.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    AnswerFilePrompt prompt(target);
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE), AnswerMessage(text, caption));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_TRUE(text.StartsWith(_("Write file error! The plot file was not replaced."))) << text;
    EXPECT_EQ(ReadAll(target), "old plot");
    EXPECT_EQ(Rows(), std::vector<wxString>{"example.plt"});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.root), fs::directory_iterator()), 2)
        << "a half-written file was left behind";
}

TEST_F(PlotJobTest, PlotSendsTheDeviceStreamToTheMappedPortAndRemovesFinishedRows)
{
    struct Case {
        std::vector<wxString> rows;
        const char* stream;
        std::vector<wxString> left;
    };
    const Case cases[] = {
        {{"example.plt"}, kWorkedDeviceStream, {}},
        // Nothing could be read: the plotter gets nothing, not even a paper feed.
        {{"gone.plt", "lost.plt"}, "", {"gone.plt", "lost.plt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front());
        frame->GetPlotList()->RemoveAllRows();
        Add(c.rows);
        VirtualPlotter plotter(folder.root, {"--baud", "115200", "--buffer", "64", "--plot-rate", "3000"});
        ASSERT_TRUE(plotter.Started());
        MapPort(plotter.device);
        if (c.left.empty()) {
            EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT));
        } else {
            // What was passed over is said once the plot is over.
            wxString text, caption;
            wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), AnswerMessage(text, caption));
            std::vector<std::pair<wxString, wxString>> lines;
            for (const wxString& name : c.left) lines.emplace_back(name, _("the file is missing"));
            EXPECT_EQ(text, NotPlotted(lines));
        }
        EXPECT_EQ(Received(plotter), c.stream);
        EXPECT_EQ(Rows(), c.left);
        ExpectProgressGone();
    }
}

// The buffer handshake of the station record goes with the window's plots: a 64-byte plotter
// without XON/XOFF gets the worked example whole, between the questions, and is never overrun.
TEST_F(PlotJobTest, PlotUsesTheStoredBufferHandshake)
{
    Add({"example.plt"});
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--buffer", "64", "--plot-rate", "3000", "--no-xon"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);
    context.station.handshake = vellum::BufferHandshake::kBufferQuery;
    EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT));
    const std::string received = Received(plotter);
    EXPECT_EQ(received.substr(0, 3), "\x1b.B");
    ASSERT_GT(std::string(kWorkedDeviceStream).size(), 64u);
    EXPECT_EQ(WithoutHandshakes(received), kWorkedDeviceStream);
    EXPECT_EQ(plotter.Figure("overrun"), 0);
    EXPECT_EQ(Rows(), std::vector<wxString>{});
}

TEST_F(PlotJobTest, AnsweringNoToQuitKeepsPlotting)
{
    Add({"example.plt"});
    VirtualPlotter plotter(folder.root, {"--baud", "115200"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);
    // Runs at the job's first progress call, with the dialog up and the window disabled.
    bool frameEnabled = true;
    frame->CallAfter([&] {
        frameEnabled = frame->IsEnabled();
        ClickQuit();
    });
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_FALSE(frameEnabled);
    EXPECT_EQ(Received(plotter), kWorkedDeviceStream);
    EXPECT_TRUE(Rows().empty());
    ExpectProgressGone();
}

TEST_F(PlotJobTest, QuitWhileThePlotterHoldsTheLineEndsThePlotAndKeepsUnfinishedRows)
{
    context.settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    Add({"zigzag.plt", "example.plt"});
    // The whole zigzag in a plot file: what the plotter would receive but the closing move.
    const fs::path full = folder.root / "full.plt";
    {
        AnswerFilePrompt prompt(full);
        EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE));
    }
    ASSERT_TRUE(Rows().empty());
    Add({"zigzag.plt", "example.plt"});
    const std::string fullStream = ReadAll(full);
    ASSERT_GT(fullStream.size(), 50000u);

    // About 60 KB into a plotter that draws 8 KB a second out of a 1 KB buffer, slower than the
    // line brings data: it holds the sender with XOFF, and the operator quits once it has. What
    // then waits in the line drains within the end sequence's wait even on a loaded machine.
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--buffer", "1024", "--plot-rate", "8000"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool held = false;
    wxTimer quit;
    quit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = plotter.Figure("xoff") > 0;
        if (held || std::chrono::steady_clock::now() > deadline) {
            quit.Stop();
            ClickQuit();
        }
    });
    quit.Start(20);
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), wxExpectModal<wxMessageDialog>(wxYES));
    const std::string received = Received(plotter);
    EXPECT_TRUE(held) << "the plotter never held the line";

    ExpectCancelledPlot(received, fullStream);

    EXPECT_EQ(Rows(), (std::vector<wxString>{"zigzag.plt", "example.plt"}));
    ExpectProgressGone();
}

// The plotter holds the line for good. Quitting used to freeze the window while the end
// commands were tried for seconds, then drop them without a word. Now the window keeps
// answering, the dialog waits for the end commands until the operator abandons that wait, and
// the operator is told that the pen may still be down.
TEST_F(PlotJobTest, QuitDuringAHoldThatNeverEndsKeepsTheWindowAliveAndReportsTheAbandonedEnd)
{
    context.settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    Add({"zigzag.plt"});
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--hold-at", "3000", "--hold-for", "forever"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);

    // A ticking timer shows whether the event loop runs. It quits once the plotter holds the line,
    // and abandons the end commands once the dialog has waited two seconds for them, long enough
    // for a frozen window to miss many ticks. The deadline only ends a run that went wrong.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ticks = 0;
    bool held = false, quitClicked = false, abandonClicked = false;
    wxString waitingLabel;
    bool waitingFits = false;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestGap{};
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = std::chrono::steady_clock::now();
        if (ticks++ > 0) longestGap = std::max(longestGap, now - last);
        last = now;
        for (std::string event; !held && !(event = plotter.NextEvent(0)).empty();) held = event == "held";
        CPlotProgressDlg* dialog = Progress();
        if (!dialog) return;
        const bool late = now > deadline;
        auto* label = wxDynamicCast(dialog->FindWindow(CPlotProgressDlg::ID_BLOCK_LABEL), wxStaticText);
        if (!quitClicked && (held || late)) {
            quitClicked = true;
            ClickQuit();
        } else if (quitClicked && !abandonClicked && dialog->FindWindow(wxID_EXIT)->GetLabel() == _("&Abandon") &&
                   (SecondsShown(label->GetLabel()) >= 2 || late)) {
            waitingLabel = label->GetLabel();
            waitingFits = label->GetSize().x >= label->GetTextExtent(waitingLabel).x;
            abandonClicked = true;
            ClickQuit();
        }
    });
    tick.Start(50);
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), wxExpectModal<wxMessageDialog>(wxYES),
                  wxExpectModal<wxMessageDialog>(wxYES), AnswerMessage(text, caption));
    tick.Stop();
    Received(plotter);

    EXPECT_TRUE(held) << "the plotter never held the line";
    EXPECT_TRUE(abandonClicked);
    EXPECT_TRUE(waitingLabel.StartsWith(_("Waiting for the plotter to take the end commands (%d s)").BeforeFirst('%')))
        << waitingLabel;
    EXPECT_TRUE(waitingFits) << "the wait's text is cut off";
    // The old wait froze the window for ten seconds; a tick now and then shows it is alive.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count(), 1000);
    EXPECT_NE(text.Find(plotter.device), wxNOT_FOUND) << text;
    EXPECT_EQ(caption, _("Information"));
    EXPECT_EQ(Rows(), std::vector<wxString>{"zigzag.plt"});
    ExpectProgressGone();
}

// SIGTERM in mid-plot used to end the program at once, with a cut command and the pen down. Now it
// cancels the plot as Quit does, without asking: the cut command is completed, the end commands
// go out, the unfinished rows stay, and then the window closes as at a normal exit.
TEST_F(PlotJobTest, StopSignalDuringAPlotCancelsItAndThenClosesTheWindow)
{
    context.settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    Add({"zigzag.plt", "example.plt"});
    const fs::path full = folder.root / "full.plt";
    {
        AnswerFilePrompt prompt(full);
        EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_SAVE));
    }
    Add({"zigzag.plt", "example.plt"});

    // The close is seen here and goes no further, so the test's window stays for its end.
    int closes = 0;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { ++closes; });
    wxGetApp().HandleStopSignals();
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--buffer", "1024", "--plot-rate", "8000"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);
    // The signal goes to this process once the plotter holds the line, well inside the plot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool held = false, signalled = false;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = plotter.Figure("xoff") > 0;
        if (!signalled && (held || std::chrono::steady_clock::now() > deadline)) {
            signalled = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    stop.Start(20);
    EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT));
    stop.Stop();
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    const std::string received = Received(plotter);
    EXPECT_TRUE(held) << "the plotter never held the line";

    ExpectCancelledPlot(received, ReadAll(full));
    EXPECT_EQ(Rows(), (std::vector<wxString>{"zigzag.plt", "example.plt"}));
    EXPECT_TRUE(WaitFor([&] { return closes > 0; }));
    EXPECT_EQ(closes, 1);
}

// A plotter that vanishes in mid-plot: the message names the device, the system's reason and the
// block and file to go on from, and that file and the ones after it stay on the list; only the
// entries before it leave (on a pseudo-terminal that may be none of them).
TEST_F(PlotJobTest, VanishedPlotterIsSaidWithWhereToGoOnAndTheRowsFromThereStay)
{
    context.settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    folder.Write("last.plt", ReadAll(Fixture("example.plt")));
    const std::vector<wxString> names = {"example.plt", "zigzag.plt", "last.plt"};
    Add(names);
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--vanish-at", "20000"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), AnswerMessage(text, caption));
    plotter.Stop();

    EXPECT_TRUE(text.StartsWith(wxString(_("The plotter line failed.\n\n%s")).BeforeFirst('%'))) << text;
    EXPECT_NE(text.Find(plotter.device), wxNOT_FOUND) << text;
    // The file named as the place to go on from, and every one after it, is still on the list.
    size_t named = names.size();
    for (size_t i = 0; i < names.size() && named == names.size(); ++i)
        if (text.Find((folder.path / names[i].ToStdString()).string()) != wxNOT_FOUND) named = i;
    ASSERT_LT(named, names.size()) << text;
    EXPECT_EQ(Rows(), std::vector<wxString>(names.begin() + static_cast<long>(named), names.end()));
    ExpectProgressGone();
}

// A plotter that holds the line in mid-plot for a few seconds: the dialog sat at its percentage
// without a word, so a hold could not be told from a hang. From two seconds into the hold the
// block's line says so with the seconds, and the plot goes on when the plotter does.
TEST_F(PlotJobTest, AHoldInMidPlotIsShownWithItsSecondsAndThePlotGoesOn)
{
    context.settings.showBlock = false;
    folder.Write("zigzag.plt", ZigzagPlt(5000));
    Add({"zigzag.plt"});
    VirtualPlotter plotter(folder.root, {"--baud", "115200", "--hold-at", "3000", "--hold-for", "4"});
    ASSERT_TRUE(plotter.Started());
    MapPort(plotter.device);

    const wxString heldText = _("Plotting block : %d - the plotter holds the line (%d s)");
    long mostSeconds = -1;
    bool fits = true;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CPlotProgressDlg* dialog = Progress();
        if (!dialog) return;
        auto* label = wxDynamicCast(dialog->FindWindow(CPlotProgressDlg::ID_BLOCK_LABEL), wxStaticText);
        const wxString shown = label->GetLabel();
        // The block's number, then the seconds held.
        std::vector<long> numbers;
        wxString digits;
        for (const wxUniChar c : shown + " ") {
            if (c >= '0' && c <= '9') {
                digits += c;
            } else if (!digits.empty()) {
                numbers.push_back(SecondsShown(digits));
                digits.clear();
            }
        }
        if (numbers.size() != 2 || shown != wxString::Format(heldText, int(numbers[0]), int(numbers[1]))) return;
        mostSeconds = std::max(mostSeconds, numbers[1]);
        fits = fits && label->GetSize().x >= label->GetTextExtent(shown).x;
    });
    look.Start(100);
    EXPECT_NO_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT));
    look.Stop();
    const std::string received = Received(plotter);

    EXPECT_GE(mostSeconds, 2) << "the hold was never shown";
    EXPECT_LE(mostSeconds, 6);
    EXPECT_TRUE(fits) << "the hold's text is cut off";
    EXPECT_TRUE(Rows().empty()) << "the plot did not go on after the hold";
    EXPECT_GT(received.size(), 3000u);
    ExpectProgressGone();
}

} // namespace

// A network plotter that reset the job unread was taken for one that plotted it: the rows left the
// list without a word. The window says that the plotter did not confirm the job, and keeps them.
TEST_F(PlotJobTest, NetworkPlotterThatResetsTheJobUnreadIsSaidAndKeepsTheRows)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    std::thread plotter([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        linger reset{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(peer);
    });
    Add({"example.plt"});
    MapPort("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    wxString text, caption;
    wxTEST_DIALOG(Tool(CMainFrame::ID_TOOL_PLOT), AnswerMessage(text, caption));
    plotter.join();
    ::close(listener);
    EXPECT_NE(text.Find(_("the plotter did not confirm it took the job")), wxNOT_FOUND) << text;
    EXPECT_EQ(Rows(), std::vector<wxString>{"example.plt"});
    ExpectProgressGone();
}
