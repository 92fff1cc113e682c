/*
 * Drives the main window, its F1 help and the about box through real controls, events and pointer
 * moves. Commands go to the frame's event handler as a click would send them, modal dialogs are
 * answered by expectation objects that note what they saw, and the context records what the window
 * passes on to the program. Most setup happens before the frame is made, because the frame takes
 * its folder, resolution and help provider from what is there at that time. Frames are destroyed
 * and their events processed before the things they use go away.
 */
#include "support/answer_message.h"
#include "support/expect_modal.h"
#include "support/main_frame_fixture.h"
#include "support/plot_folder.h"
#include "support/scratch_dir.h"
#include "support/test_ui_context.h"
#include "ui/aboutdlg.h"
#include "ui/help_tip.h"
#include "ui/interface_font.h"
#include "ui/plotsetdlg.h"

#include <wx/cshelp.h>
#include <wx/filedlg.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using vellum::CHelpTipProvider;
using vellum::InterfaceFont;

namespace {

// These buttons show no words of their own, so the test below demands a help text for each one and
// the same text as its tooltip.
const int PICTURE_BUTTONS[] = {
    CMainFrame::ID_ADD_SELECTED, CMainFrame::ID_ADD_ALL,         CMainFrame::ID_PLOT_FOLDER,
    CMainFrame::ID_REFRESH,      CMainFrame::ID_REMOVE_SELECTED, CMainFrame::ID_REMOVE_ALL,
    CMainFrame::ID_EDIT_BLOCKS,  CMainFrame::ID_ROTATE,          CMainFrame::ID_MIRROR,
};

TEST_F(MainFrameTest, EveryControlHasItsWindowId)
{
    EXPECT_EQ(frame->GetId(), 10000);
    EXPECT_EQ(frame->GetTitle(), _("CMainFrame"));
    EXPECT_EQ(frame->GetToolBar()->GetId(), 10001);
    EXPECT_EQ(frame->GetStatusBar()->GetId(), 10003);
    EXPECT_EQ(frame->GetPlotFileList()->GetId(), 10005);
    EXPECT_EQ(frame->GetPlotList()->GetId(), 10008);
    EXPECT_EQ(frame->GetFindBox()->GetId(), 10043);
    const int windows[] = {10004, 10006, 10007, 10010, 10011, 10013, 10014,
                           10017, 10018, 10019, 10020, 10021, 10022, 10027};
    for (int id : windows) EXPECT_NE(frame->FindWindow(id), nullptr) << id;
    for (int id : PICTURE_BUTTONS) {
        wxWindow* button = frame->FindWindow(id);
        // The run-time class name is compared, so a plain button under the same id would fail even
        // though FindWindow finds it.
        EXPECT_STREQ(button->GetClassInfo()->GetClassName(), L"wxBitmapButton") << id;
        EXPECT_EQ(button->GetToolTipText(), button->GetHelpText()) << id;
        EXPECT_FALSE(button->GetHelpText().empty()) << id;
    }
}

// Cancels a modal dialog of kind T and keeps its title.
template <class T>
class CancelKeepingTitle : public wxExpectModalBase<T, CancelKeepingTitle<T>> {
public:
    // The title goes to a string of the caller, which has to live until the dialog has been shown
    // and checked.
    explicit CancelKeepingTitle(wxString& titleOut) : title(&titleOut) {}

protected:
    int OnInvoked(T* dialog) const override
    {
        *title = dialog->GetTitle();
        return wxID_CANCEL;
    }

private:
    wxString* title;
};

// Each tool in its place with its texts, and the command of its id reaching what the tool is for.
TEST_F(MainFrameTest, ToolbarHasFiveToolsBetweenSeparatorsEachReachingItsCommand)
{
    // A plot goes to serial port 1, here a device that is not there, with one entry to plot.
    const ScratchDir scratch;
    // Nothing ever creates this name in the scratch folder, so opening the port fails whatever
    // devices the machine has.
    const wxString device = (scratch.Path() / "ttyGone").string();
    context.station.serialDestinations[1] = device.utf8_string();
    context.settings.useSerialPort = true;
    // Selects the entry of serialDestinations that was just pointed at the missing device.
    context.settings.portNumber = 1;
    // A drawing to plot: a list of nothing to plot would not open the port at all.
    context.plotFolder = scratch.Path().string();
    // The temporary stream is closed at the end of the statement, so the drawing is complete on
    // disk before the frame is asked to list it.
    std::ofstream(scratch.Path() / "hook.plt") << "IN;PU0,0;PD1000,0;PD1000,500;";
    wxArrayString rows;
    rows.Add("hook.plt");
    frame->AddToPlotList(rows);

    const auto press = [this](int id) {
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(frame->GetToolBar());
        frame->GetEventHandler()->ProcessEvent(click);
    };
    // Builds the check for a tool that opens a dialog. The expectation and the title are copied
    // into the returned function, but seen is held by reference: it has to be the very string the
    // expectation writes to, and it must outlive the loop that runs the checks.
    const auto opensDialogTitled = [&press](auto expectation, const wxString& title, wxString& seen) {
        return [=, &seen](int id) {
            wxTEST_DIALOG(press(id), expectation);
            EXPECT_EQ(seen, title);
        };
    };
    wxString setupTitle, aboutTitle;
    // Separators carry a null function in reaches. The loop below moves on to the next entry
    // before it would call it.
    struct Tool {
        int id; // 0: separator
        const char* label;
        const char* help;
        std::function<void(int id)> reaches;
    };
    const Tool expected[] = {
        {10002, "Setup", "Plotter config",
         opensDialogTitled(CancelKeepingTitle<CPlotSetDlg>(setupTitle), _("Plotter setting"), setupTitle)},
        {0, "", "", nullptr},
        {10012, "Language", "Select language",
         [&](int id) {
             // The language is the program's to ask for: the window passes the request on.
             press(id);
             // No dialog opens for this tool here; the request shows only as a count in the test
             // context.
             EXPECT_EQ(context.languageRequests, 1);
         }},
        {0, "", "", nullptr},
        {0, "", "", nullptr},
        {10015, "Plot", "Begin plot selected files",
         [&](int id) {
             // The plot opens the port first and says why it cannot.
             wxString text, caption;
             wxTEST_DIALOG(press(id), AnswerMessage(text, caption));
             // The message ends with a reason that varies, so just the translated part before the
             // first line break is compared. The device path is then looked for anywhere in the
             // text.
             EXPECT_TRUE(text.StartsWith(_("Cannot open the plotter port.\n\n%s").BeforeFirst('\n'))) << text;
             EXPECT_NE(text.Find(device), wxNOT_FOUND) << text;
             // A plot that could not start must leave its entry in the list, so that it can be
             // tried again.
             EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);
         }},
        {0, "", "", nullptr},
        {10016, "Save", "Plot selected files into file",
         [&](int id) {
             // The plot into a file asks for the file first, in the toolkit's file selector.
             wxTEST_DIALOG(press(id), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
             EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);
         }},
        {0, "", "", nullptr},
        {0, "", "", nullptr},
        {10034, "About", "About Vellum",
         opensDialogTitled(CancelKeepingTitle<CAboutDlg>(aboutTitle), _("CAboutDlg"), aboutTitle)},
    };
    wxToolBar* toolBar = frame->GetToolBar();
    // Fatal because the loop takes one toolbar position for each table entry and would ask for
    // tools that do not exist.
    ASSERT_EQ(toolBar->GetToolsCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
        if (expected[i].id == 0) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected[i].id);
        // The table holds catalog keys as plain strings, which are translated here at run time, so
        // the test holds in any interface language.
        EXPECT_EQ(tool->GetLabel(), wxGetTranslation(expected[i].label));
        EXPECT_EQ(tool->GetShortHelp(), wxGetTranslation(expected[i].help));
        EXPECT_EQ(tool->GetLongHelp(), wxGetTranslation(expected[i].help));
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
        // Adds the tool's key to each failure reported from inside its reaches function.
        SCOPED_TRACE(expected[i].label);
        expected[i].reaches(expected[i].id);
    }
}

// The designed widths are the least a column gets; a heading that needs more gets more (see
// readable_test.cpp).
TEST_F(MainFrameTest, ListColumnsHaveTheirHeadingsAndAtLeastTheirWidths)
{
    struct Column {
        const char* heading;
        int width;
    };
    const std::vector<Column> files = {{"File name", 170}, {"File size", 80}, {"Last modify time", 110}};
    const std::vector<Column> plots = {{"File name", 250}, {"Total block", 50}, {"Begin block", 50}, {"Stop block", 50},
                                       {"Rotate", 60},     {"Mirror", 60},      {"W x H (MM)", 90}};
    const auto check = [](wxListCtrl* list, const std::vector<Column>& columns) {
        // Inside a lambda a fatal failure leaves just the lambda, so the second list is still
        // checked when the first has the wrong columns.
        ASSERT_EQ(list->GetColumnCount(), static_cast<int>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            wxListItem item;
            // The mask tells GetColumn which fields to fill in; text and alignment are read from
            // the item afterwards.
            item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
            list->GetColumn(static_cast<int>(i), item);
            EXPECT_EQ(item.GetText(), wxGetTranslation(columns[i].heading));
            EXPECT_EQ(item.GetAlign(), wxLIST_FORMAT_LEFT);
            EXPECT_GE(list->GetColumnWidth(static_cast<int>(i)), columns[i].width) << columns[i].heading;
            // What the width is for: the heading reads whole.
            EXPECT_GT(list->GetColumnWidth(static_cast<int>(i)), list->GetTextExtent(item.GetText()).x)
                << columns[i].heading;
        }
    };
    check(frame->GetPlotFileList(), files);
    check(frame->GetPlotList(), plots);
}

TEST_F(MainFrameTest, SplittersAndStatusBarAreLaidOutAsDesigned)
{
    auto* mainSplitter = static_cast<wxSplitterWindow*>(frame->FindWindow(CMainFrame::ID_MAIN_SPLITTER));
    auto* leftSplitter = static_cast<wxSplitterWindow*>(frame->FindWindow(CMainFrame::ID_LEFT_SPLITTER));
    auto* rightSplitter = static_cast<wxSplitterWindow*>(frame->FindWindow(CMainFrame::ID_RIGHT_SPLITTER));
    // The mode names the direction of the sash: a vertical split puts the panes side by side, a
    // horizontal one puts them above each other.
    EXPECT_EQ(mainSplitter->GetSplitMode(), wxSPLIT_VERTICAL);
    // 200 pixels, widened where the plot folder list's three columns need more.
    EXPECT_GE(mainSplitter->GetSashPosition(), 200);
    wxListCtrl* files = frame->GetPlotFileList();
    // The visible width has to hold all three columns together, so the list can be read without
    // scrolling sideways.
    EXPECT_GE(files->GetClientSize().x, files->GetColumnWidth(0) + files->GetColumnWidth(1) + files->GetColumnWidth(2));
    EXPECT_EQ(rightSplitter->GetSashPosition(), 200);
    EXPECT_EQ(leftSplitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(mainSplitter->GetMinimumPaneSize(), 0);
    EXPECT_EQ(leftSplitter->GetMinimumPaneSize(), 80);
    EXPECT_EQ(rightSplitter->GetMinimumPaneSize(), 80);
    EXPECT_EQ(leftSplitter->GetWindow1(), frame->GetPlotFileList());
    EXPECT_EQ(leftSplitter->GetWindow2(), reinterpret_cast<wxWindow*>(frame->GetBrowserView()));
    EXPECT_EQ(rightSplitter->GetWindow2(), reinterpret_cast<wxWindow*>(frame->GetPlotView()));

    wxStatusBar* statusBar = frame->GetStatusBar();
    ASSERT_EQ(statusBar->GetFieldsCount(), 4);
    // A width of -1 makes the first field take whatever the three fixed ones leave. Help and plot
    // row texts go there, and the narrow fields hold the pointer position and the zoom.
    const int widths[] = {-1, 100, 100, 100};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(statusBar->GetStatusWidth(i), widths[i]);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(statusBar->GetStatusText(i), "");
}

TEST_F(MainFrameTest, CursorPositionIsShownInMillimetresWithTheZoom)
{
    // The resolution is in plotter units per inch, so 1016 units are 25.4 mm and -508 units are
    // -12.7 mm.
    context.settings.resolution = 1016;
    frame->ShowCursorPosition(1016, -508, 1.25f);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "25.4000");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2), "-12.7000");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(3), "1.2500:1");
}

// A window on a context of its own lists that context's plot folder, shows the pointer at that
// context's resolution and asks that context for the language.
class OwnContextFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file and the context must be ready before the constructor runs, because the test
        // expects the file to be listed without asking for a refresh.
        folder.Write("only.plt", RectanglePlt(100, 100));
        context.plotFolder = folder.path.string();
        context.settings.resolution = 508;
        frame = new CMainFrame(context, nullptr, CMainFrame::ID_CMAINFRAME, _("CMainFrame"), wxDefaultPosition,
                               wxSize(800, 600), wxDEFAULT_FRAME_STYLE);
    }
    void TearDown() override
    {
        // Destroy defers the deletion. The events are processed here so that the frame is gone
        // before the fixture's context and folder are.
        frame->Destroy();
        FlushEvents();
    }

    TempPlotFolder folder;
    TestUiContext context;
    CMainFrame* frame = nullptr;
};

TEST_F(OwnContextFrame, WorksWithTheContextItIsGiven)
{
    ASSERT_EQ(frame->GetPlotFileList()->GetItemCount(), 1);
    EXPECT_EQ(frame->GetPlotFileList()->GetItemText(0), "only.plt");

    // 508 units at this context's 508 per inch make 25.4 mm. At the 1016 used in the test above
    // they would read as 12.7.
    frame->ShowCursorPosition(508, 254, 1);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "25.4000");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2), "12.7000");

    wxCommandEvent click(wxEVT_TOOL, CMainFrame::ID_TOOL_LANGUAGE);
    frame->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(context.languageRequests, 1);
}

TEST_F(OwnContextFrame, SelectedPlotRowNamesItsPaperAndPenTravel)
{
    // 0.5 by 0.25 m at 508 dpi: two blocks of 0.4 m; its lines and the two block frames make 3.81 m.
    folder.Write("strip.plt", RectanglePlt(10000, 5000));
    frame->AddToPlotList(wxArrayString(1, "strip.plt"));
    frame->GetPlotList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FlushEvents();
    // Paper is counted in whole blocks: two of 0.4 m make 0.8 m, although the drawing is 0.5 m
    // long. The 3.81 m of drawn line is rounded to 3.8 by the format.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              wxString::Format(_("Paper %.2f m, pen travel %.1f m down and %.1f m up"), 0.8, 3.8, 2.0));
}

TEST_F(MainFrameTest, CommandsAreEnabledOnlyWhenTheyHaveSomethingToWorkOn)
{
    const int needSelectedPlotRow[] = {CMainFrame::ID_REMOVE_SELECTED, CMainFrame::ID_EDIT_BLOCKS,
                                       CMainFrame::ID_ROTATE, CMainFrame::ID_MIRROR};
    const int alwaysEnabled[] = {CMainFrame::ID_ADD_ALL, CMainFrame::ID_REMOVE_ALL, CMainFrame::ID_PLOT_FOLDER,
                                 CMainFrame::ID_REFRESH};
    wxToolBar* toolBar = frame->GetToolBar();
    // Tools are not windows, so their state is asked of the toolbar, after an update-UI pass has
    // brought it up to date.
    const auto toolEnabled = [&](int id) {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return toolBar->GetToolEnabled(id);
    };

    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 0);
    EXPECT_FALSE(toolEnabled(CMainFrame::ID_TOOL_PLOT));
    EXPECT_FALSE(toolEnabled(CMainFrame::ID_TOOL_SAVE));
    for (int id : needSelectedPlotRow) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(CMainFrame::ID_ADD_SELECTED));
    for (int id : alwaysEnabled) EXPECT_TRUE(Enabled(id)) << id;

    // One row is enough for plotting and saving. It is not selected yet, so the commands that work
    // on a chosen row have to stay off.
    frame->AddToPlotList(wxArrayString(1, "a.plt"));
    EXPECT_TRUE(toolEnabled(CMainFrame::ID_TOOL_PLOT));
    EXPECT_TRUE(toolEnabled(CMainFrame::ID_TOOL_SAVE));
    for (int id : needSelectedPlotRow) EXPECT_FALSE(Enabled(id)) << id;

    frame->GetPlotList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    for (int id : needSelectedPlotRow) EXPECT_TRUE(Enabled(id)) << id;

    ASSERT_GT(frame->GetPlotFileList()->GetItemCount(), 0);
    // Adding selected files depends on the selection in the folder list alone; the row selected in
    // the plot list before this does not count for it.
    frame->GetPlotFileList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(Enabled(CMainFrame::ID_ADD_SELECTED));
    for (int id : alwaysEnabled) EXPECT_TRUE(Enabled(id)) << id;
}

// Remembers the help texts the frame asks to show, and shows them as usual.
class RecordingHelpProvider : public wxSimpleHelpProvider {
public:
    bool ShowHelpAtPoint(wxWindowBase* window, const wxPoint& point, wxHelpEvent::Origin origin) override
    {
        // The text is noted before the base class shows it, and the base result is passed on, so
        // the frame cannot tell this provider from the usual one.
        shown.push_back(GetHelp(window));
        return wxSimpleHelpProvider::ShowHelpAtPoint(window, point, origin);
    }
    std::vector<wxString> shown;
};

// The real pointer, moved through the X test extension.
void MovePointerTo(const wxPoint& screenPoint)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(screenPoint);
    FlushEvents();
}

wxPoint CentreOf(wxWindow* window)
{
    return window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

// Returns true when a handler saw the key and let it go on with Skip, false when the frame used it
// up.
bool SendKey(wxWindow* frame, int keyCode)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = keyCode;
    key.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(key);
    return key.GetSkipped();
}

bool SendF1(wxWindow* frame) { return SendKey(frame, WXK_F1); }

class MainFrameHelpTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        // Help texts are kept by the provider that is current when the controls are made.
        previous = wxHelpProvider::Set(provider);
        MainFrameTest::SetUp();
    }
    void TearDown() override
    {
        // The frame goes first, because windows tell the current provider when they are destroyed.
        // Set then puts the old provider back and returns the one it replaces, which is this
        // fixture's own and is deleted here.
        MainFrameTest::TearDown();
        delete wxHelpProvider::Set(previous);
    }
    RecordingHelpProvider* provider = new RecordingHelpProvider;
    wxHelpProvider* previous = nullptr;
};

TEST_F(MainFrameHelpTest, F1OverAPictureButtonShowsItsHelp)
{
    wxWindow* button = frame->FindWindow(CMainFrame::ID_ROTATE);
    MovePointerTo(CentreOf(button));
    wxPoint pointer;
    // Makes sure that the pointer really is over the button and nothing covers it; otherwise the
    // missing help would say nothing about F1.
    ASSERT_EQ(wxFindWindowAtPointer(pointer), button);

    EXPECT_FALSE(SendF1(frame));
    ASSERT_EQ(provider->shown.size(), 1u);
    EXPECT_EQ(provider->shown[0], _("Rotate current file 90 degree"));
}

TEST_F(MainFrameHelpTest, F1WhereThereIsNoWindowPassesOn)
{
    MovePointerTo(wxPoint(2, 2)); // the frame is centred on a larger screen
    wxPoint pointer;
    ASSERT_EQ(wxFindWindowAtPointer(pointer), nullptr);
    // With no window under the pointer there is no help to show, so the key must stay free for
    // others.
    EXPECT_TRUE(SendF1(frame));
    EXPECT_TRUE(provider->shown.empty());
}

TEST_F(MainFrameTest, EnteringAPictureButtonShowsItsHelpInTheStatusBar)
{
    wxStatusBar* statusBar = frame->GetStatusBar();
    // Buttons that are never disabled: a disabled one does not see the pointer.
    for (int id : {CMainFrame::ID_ADD_ALL, CMainFrame::ID_REMOVE_ALL}) {
        wxWindow* button = frame->FindWindow(id);
        MovePointerTo(CentreOf(button));
        // The enter event can arrive after the pointer move has returned, so the field is polled
        // instead of read once.
        EXPECT_TRUE(WaitFor([&] { return statusBar->GetStatusText(0) == button->GetHelpText(); }))
            << statusBar->GetStatusText(0);
    }
    // It stays until something else writes the field.
    MovePointerTo(wxPoint(2, 2));
    EXPECT_EQ(statusBar->GetStatusText(0), _("Remove all files from plot list"));
}

TEST_F(MainFrameTest, AboutToolOpensTheAboutBoxModally)
{
    class ExpectAbout : public wxExpectModalBase<CAboutDlg, ExpectAbout> {
    public:
        explicit ExpectAbout(wxWindow* mainWindow) : parent(mainWindow) {}

    protected:
        int OnInvoked(CAboutDlg* dialog) const override
        {
            EXPECT_EQ(dialog->GetId(), 10035);
            EXPECT_EQ(dialog->GetTitle(), _("CAboutDlg"));
            // The box has to belong to the main window, so that it stays above it while it is
            // modal.
            EXPECT_EQ(dialog->GetParent(), parent);
            return wxID_CANCEL;
        }

    private:
        wxWindow* parent;
    };
    wxCommandEvent click(wxEVT_TOOL, CMainFrame::ID_TOOL_ABOUT);
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(click), ExpectAbout(frame));
}

// The about box ends its modal showing from its Close button, the close box and Escape alike.
enum class AboutExit {
    CloseButton,
    CloseBox,
    Escape
};

class CAboutDlgTest : public ::testing::TestWithParam<AboutExit> {};

TEST_P(CAboutDlgTest, EndsModalShowing)
{
    const AboutExit how = GetParam();
    CAboutDlg dialog(InterfaceFont(), nullptr, 10035, "CAboutDlg", wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ASSERT_NE(dialog.FindWindow(wxID_CLOSE), nullptr);
    // The way out is queued and runs inside the loop that ShowModal starts below. Done directly,
    // it would come before the dialog is modal, with nothing to end yet.
    dialog.CallAfter([&dialog, how] {
        if (how == AboutExit::CloseButton) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
            click.SetEventObject(dialog.FindWindow(wxID_CLOSE));
            dialog.FindWindow(wxID_CLOSE)->GetEventHandler()->ProcessEvent(click);
        } else if (how == AboutExit::CloseBox) {
            // Close sends the same close event as a click on the close box.
            dialog.Close();
        } else {
            // A dialog sees Escape as a char hook event before any control gets the key, so it is
            // sent in that form.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&dialog);
            dialog.GetEventHandler()->ProcessEvent(escape);
        }
    });
    // A dialog that ignored the way out would never end: a guard ends it with another answer.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.EndModal(wxID_ABORT); });
    guard.StartOnce(3000);
    // The guard answers wxID_ABORT, so a dialog that ignored the way out fails this comparison
    // instead of passing late.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

// These texts become part of the test names, where GoogleTest accepts letters, digits and
// underscores and wants each name once.
const char* Name(AboutExit how)
{
    switch (how) {
    case AboutExit::CloseButton: return "CloseButton";
    case AboutExit::CloseBox: return "CloseBox";
    case AboutExit::Escape: return "Escape";
    }
    return "";
}
void PrintTo(AboutExit how, std::ostream* os) { *os << Name(how); }

INSTANTIATE_TEST_SUITE_P(WaysOut, CAboutDlgTest,
                         ::testing::Values(AboutExit::CloseButton, AboutExit::CloseBox, AboutExit::Escape),
                         [](const ::testing::TestParamInfo<AboutExit>& how) { return std::string(Name(how.param)); });

// The F1 tip does not stay on screen until a click: any key, or a few seconds, take it away.
class HelpTipTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        previous = wxHelpProvider::Set(provider);
        // The provider has to be set before this call, since the controls hand over their help
        // texts while they are made.
        MainFrameTest::SetUp();
        button = frame->FindWindow(CMainFrame::ID_ADD_ALL);
        MovePointerTo(CentreOf(button));
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        delete wxHelpProvider::Set(previous);
    }
    // The tip's lifetime is kept short for the tests. The key test waits only 400, less than this
    // 500, so a tip that merely ran out by itself cannot pass there, while the other test waits
    // well beyond it.
    CHelpTipProvider* provider = new CHelpTipProvider(500);
    wxHelpProvider* previous = nullptr;
    wxWindow* button = nullptr;
};

TEST_F(HelpTipTest, AnyKeyTakesTheTipAway)
{
    SendF1(frame);
    // Both tests first make sure that a tip is up; without one, waiting for it to vanish would
    // succeed at once.
    ASSERT_TRUE(CHelpTipProvider::IsTipShown());
    EXPECT_TRUE(SendKey(frame, 'A')); // and the key goes on to where it was going
    EXPECT_TRUE(WaitFor([] { return !CHelpTipProvider::IsTipShown(); }, 400));
}

TEST_F(HelpTipTest, TipGoesByItself)
{
    SendF1(frame);
    ASSERT_TRUE(CHelpTipProvider::IsTipShown());
    EXPECT_TRUE(WaitFor([] { return !CHelpTipProvider::IsTipShown(); }, 3000));
}

} // namespace
