#include "ui/plotprogressdlg.h"

#include "support/expect_modal.h"
#include "support/no_dialog.h"
#include "support/shown_label.h"
#include "support/ui_wait.h"
#include "ui/interface_font.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using vellum::InterfaceFont;

namespace {

using Ids = CPlotProgressDlg;

// A toolkit assertion would open a dialog nobody answers; here it is a test failure.
void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line) << cond.utf8_string() << ": " << msg.utf8_string();
}

class CPlotProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousAssertHandler = wxSetAssertHandler(FailOnAssert);
        other = new wxFrame(nullptr, wxID_ANY, "other window");
        other->Show();
        dlg = std::make_unique<CPlotProgressDlg>(InterfaceFont(), nullptr);
        FlushEvents();
    }

    void TearDown() override
    {
        dlg.reset();
        other->Destroy();
        FlushEvents();
        wxSetAssertHandler(previousAssertHandler);
    }

    wxString Label(int id) const { return dynamic_cast<wxStaticText*>(dlg->FindWindow(id))->GetLabel(); }
    wxGauge* Bar(int id) const { return dynamic_cast<wxGauge*>(dlg->FindWindow(id)); }

    // Everything the operator can read off the dialog.
    std::vector<wxString> Shown() const
    {
        std::vector<wxString> shown;
        for (int id : {Ids::ID_FILE_LABEL, Ids::ID_FILE_PERCENT, Ids::ID_BLOCK_LABEL, Ids::ID_BLOCK_PERCENT,
                       Ids::ID_POINT_PERCENT})
            shown.push_back(Label(id));
        for (int id : {Ids::ID_FILE_BAR, Ids::ID_BLOCK_BAR, Ids::ID_POINT_BAR})
            shown.push_back(wxString::Format("%d/%d", Bar(id)->GetValue(), Bar(id)->GetRange()));
        return shown;
    }

    void ClickQuit()
    {
        wxWindow* quit = dlg->FindWindow(wxID_EXIT);
        wxCommandEvent click(wxEVT_BUTTON, wxID_EXIT);
        click.SetEventObject(quit);
        quit->GetEventHandler()->ProcessEvent(click);
    }

    // The calls the plot job makes for one file of one block of three points.
    std::vector<bool> RunOneFile()
    {
        return {dlg->SetFileCount(1),   dlg->SetFileName("marker"), dlg->SetFileIndex(1),  dlg->SetBlockCount(1),
                dlg->SetBlockNumber(1), dlg->SetBlockIndex(1),      dlg->SetPointCount(3), dlg->SetPointIndex(1),
                dlg->SetPointIndex(2),  dlg->SetPointIndex(3)};
    }

    wxAssertHandler_t previousAssertHandler = nullptr;
    wxFrame* other = nullptr;
    std::unique_ptr<CPlotProgressDlg> dlg;
};

TEST_F(CPlotProgressDlgTest, StartsShownWithOtherWindowsDisabled)
{
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_TRUE(dlg->IsEnabled());
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_FALSE(dlg->IsCancelled());
    EXPECT_EQ(dlg->GetId(), 10029);
    EXPECT_EQ(Label(Ids::ID_FILE_LABEL), _("Current file"));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), _("Current block"));
    EXPECT_EQ(Label(Ids::ID_POINT_PERCENT), _("0.00%"));
    EXPECT_EQ(dlg->FindWindow(wxID_EXIT)->GetLabel(), _("&Quit"));
}

TEST_F(CPlotProgressDlgTest, HidingOrDestroyingGivesOtherWindowsBack)
{
    dlg->Show(false);
    EXPECT_TRUE(other->IsEnabled());

    dlg = std::make_unique<CPlotProgressDlg>(InterfaceFont(), nullptr);
    EXPECT_FALSE(other->IsEnabled());
    dlg.reset();
    EXPECT_TRUE(other->IsEnabled());
}

struct PercentCase {
    const char* name;
    std::function<void(CPlotProgressDlg&)> calls;
    int barId, percentId;
    const char* percent;
    int value, range;
};

void PrintTo(const PercentCase& testCase, std::ostream* os) { *os << testCase.name; }

class CPlotProgressDlgPercent : public CPlotProgressDlgTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(CPlotProgressDlgPercent, ShowsBarAndPercentage)
{
    GetParam().calls(*dlg);
    EXPECT_EQ(Label(GetParam().percentId), GetParam().percent);
    EXPECT_EQ(Bar(GetParam().barId)->GetValue(), GetParam().value);
    EXPECT_EQ(Bar(GetParam().barId)->GetRange(), GetParam().range);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CPlotProgressDlgPercent,
    // The file bar used to show the file being started as done: 100% at the start of a single
    // file. It shows the files done before the current one.
    ::testing::Values(PercentCase{"FirstFileOfThreeStarts",
                                  [](CPlotProgressDlg& d) {
                                      d.SetFileCount(3);
                                      d.SetFileIndex(1);
                                  },
                                  Ids::ID_FILE_BAR, Ids::ID_FILE_PERCENT, "0.000%", 0, 3},
                      PercentCase{"SecondFileOfThreeStarts",
                                  [](CPlotProgressDlg& d) {
                                      d.SetFileCount(3);
                                      d.SetFileIndex(2);
                                  },
                                  Ids::ID_FILE_BAR, Ids::ID_FILE_PERCENT, "33.333%", 1, 3},
                      PercentCase{"OnlyFileStarts",
                                  [](CPlotProgressDlg& d) {
                                      d.SetFileCount(1);
                                      d.SetFileIndex(1);
                                  },
                                  Ids::ID_FILE_BAR, Ids::ID_FILE_PERCENT, "0.000%", 0, 1},
                      PercentCase{"CountStartsAtZero", [](CPlotProgressDlg& d) { d.SetBlockCount(4); },
                                  Ids::ID_BLOCK_BAR, Ids::ID_BLOCK_PERCENT, "0.000%", 0, 4},
                      PercentCase{"LastPoint",
                                  [](CPlotProgressDlg& d) {
                                      d.SetPointCount(8);
                                      d.SetPointIndex(8);
                                  },
                                  Ids::ID_POINT_BAR, Ids::ID_POINT_PERCENT, "100.000%", 8, 8},
                      // An empty block has no points: nothing is divided by zero.
                      PercentCase{"EmptyBlock",
                                  [](CPlotProgressDlg& d) {
                                      d.SetPointCount(0);
                                      d.SetPointIndex(0);
                                  },
                                  Ids::ID_POINT_BAR, Ids::ID_POINT_PERCENT, "0.000%", 0, 0},
                      // An empty block range gives a negative count; the bar stays at its start.
                      PercentCase{"NegativeCount", [](CPlotProgressDlg& d) { d.SetBlockCount(-2); }, Ids::ID_BLOCK_BAR,
                                  Ids::ID_BLOCK_PERCENT, "0.000%", 0, 0},
                      PercentCase{"IndexBeyondCount",
                                  [](CPlotProgressDlg& d) {
                                      d.SetPointCount(2);
                                      d.SetPointIndex(3);
                                  },
                                  Ids::ID_POINT_BAR, Ids::ID_POINT_PERCENT, "150.000%", 2, 2}),
    [](const ::testing::TestParamInfo<PercentCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(CPlotProgressDlgTest, NamesFileAndBlock)
{
    EXPECT_TRUE(dlg->SetFileName("marker 12"));
    EXPECT_TRUE(dlg->SetBlockNumber(7));
    EXPECT_EQ(Label(Ids::ID_FILE_LABEL), wxString::Format(_("Plotting file : %s"), "marker 12"));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), wxString::Format(_("Plotting block : %d"), 7));

    // A file name that is no UTF-8 still shows rather than leaving the label empty.
    EXPECT_TRUE(dlg->SetFileName("caf\xe9"));
    EXPECT_NE(Label(Ids::ID_FILE_LABEL), wxString::Format(_("Plotting file : %s"), ""));
}

// GTK took the underscore of "uniconv_1152" for a mnemonic and showed "uniconv 1152".
TEST_F(CPlotProgressDlgTest, ShowsFileNamesExactlyAndDecoded)
{
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"a_b&c", "a_b&c"},
        {"M0707_style", "M0707_style"},
        {"\xe6\xa0\xb7\xe6\x9d\xbf_XL", "\xe6\xa0\xb7\xe6\x9d\xbf_XL"}, // UTF-8 as it is
        {"\xd1\xf9\xb0\xe5_XL", "\xe6\xa0\xb7\xe6\x9d\xbf_XL"},         // GBK from a Windows machine
        {"caf\xe9_\xff", "caf\\xE9_\\xFF"},                             // neither: the bytes escaped
    };
    auto* label = dynamic_cast<wxStaticText*>(dlg->FindWindow(Ids::ID_FILE_LABEL));
    for (const auto& c : cases) {
        EXPECT_TRUE(dlg->SetFileName(c.bytes));
        EXPECT_EQ(ShownLabel(label), wxString::Format(_("Plotting file : %s"), wxString::FromUTF8(c.shown))) << c.shown;
    }
    // Tall enough that an underscore below the line is not cut off.
    EXPECT_GE(label->GetSize().y, label->GetTextExtent(label->GetLabel()).y);
}

// A hold in mid-plot sat silent at a percentage, like a hang. From two seconds on the block's
// line counts the seconds, and goes back once the plotter takes the next point.
TEST_F(CPlotProgressDlgTest, HoldInMidPlotShowsFromTwoSecondsUntilTheNextPoint)
{
    const wxString plain = wxString::Format(_("Plotting block : %d"), 7);
    const auto held = [](int seconds) {
        return wxString::Format(_("Plotting block : %d - the plotter holds the line (%d s)"), 7, seconds);
    };
    EXPECT_TRUE(dlg->SetBlockNumber(7));
    EXPECT_TRUE(dlg->SetPointCount(10));
    EXPECT_TRUE(dlg->SetPointIndex(4));
    EXPECT_TRUE(dlg->PlotterHeld(1999, false));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), plain);
    EXPECT_TRUE(dlg->SetPointIndex(4));
    EXPECT_TRUE(dlg->PlotterHeld(2000, false));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), held(2));
    EXPECT_TRUE(dlg->SetPointIndex(4)); // asked again for the same point: still held
    EXPECT_TRUE(dlg->PlotterHeld(20500, false));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), held(20));
    EXPECT_EQ(Label(Ids::ID_POINT_PERCENT), "40.000%");
    EXPECT_TRUE(dlg->SetPointIndex(4));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), held(20));

    EXPECT_TRUE(dlg->SetPointIndex(5));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), plain);
    // The text and its seconds fit the line.
    EXPECT_TRUE(dlg->PlotterHeld(3000, false));
    auto* label = dlg->FindWindow(Ids::ID_BLOCK_LABEL);
    EXPECT_GE(label->GetSize().x, label->GetTextExtent(held(999999)).x);
    // A new block starts on its own line.
    EXPECT_TRUE(dlg->SetBlockNumber(8));
    EXPECT_EQ(Label(Ids::ID_BLOCK_LABEL), wxString::Format(_("Plotting block : %d"), 8));
}

TEST_F(CPlotProgressDlgTest, RunningJobGetsTrueFromEveryOperation)
{
    for (bool answer : RunOneFile()) EXPECT_TRUE(answer);
}

TEST_F(CPlotProgressDlgTest, ConfirmedQuitCancelsAndChangesNothingMore)
{
    dlg->SetFileCount(2);
    dlg->SetFileIndex(1);
    wxTEST_DIALOG(ClickQuit(), wxExpectModal<wxMessageDialog>(wxYES));
    ASSERT_TRUE(dlg->IsCancelled());
    EXPECT_TRUE(dlg->IsShown());

    const std::vector<wxString> before = Shown();
    for (bool answer : RunOneFile()) EXPECT_FALSE(answer);
    EXPECT_EQ(Shown(), before);
}

// A stop signal cancels without the question, as a yes to Quit would; the end commands are still
// waited for, until a second one gives that wait up.
TEST_F(CPlotProgressDlgTest, CancelWithoutAskingThenASecondGivesUpTheEndWait)
{
    EXPECT_NO_DIALOG(dlg->CancelWithoutAsking());
    EXPECT_TRUE(dlg->IsCancelled());
    for (bool answer : RunOneFile()) EXPECT_FALSE(answer);
    EXPECT_TRUE(dlg->PlotterHeld(1000, true));
    EXPECT_FALSE(dlg->IsWaitAbandoned());
    dlg->CancelWithoutAsking();
    EXPECT_FALSE(dlg->PlotterHeld(2000, true));
    EXPECT_TRUE(dlg->IsWaitAbandoned());
}

TEST_F(CPlotProgressDlgTest, AnsweringNoKeepsPlotting)
{
    wxTEST_DIALOG(ClickQuit(), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_FALSE(dlg->IsCancelled());
    EXPECT_TRUE(dlg->IsShown());
    for (bool answer : RunOneFile()) EXPECT_TRUE(answer);
}

TEST_F(CPlotProgressDlgTest, CloseBoxOnlyAsks)
{
    bool closed = true;
    wxTEST_DIALOG(closed = dlg->Close(false), wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_TRUE(dlg->IsCancelled());
    EXPECT_FALSE(other->IsEnabled());
}

// Escape or the question's close box answer neither question with yes: the marker goes on
// plotting, and the end commands are still waited for.
TEST_F(CPlotProgressDlgTest, DismissingEitherQuestionIsNoConsent)
{
    wxTEST_DIALOG(dlg->Close(false), wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_FALSE(dlg->IsCancelled());
    for (bool answer : RunOneFile()) EXPECT_TRUE(answer);

    // While the job waits to deliver its end commands the question is whether to stop waiting.
    EXPECT_TRUE(dlg->PlotterHeld(3000, true));
    ASSERT_EQ(dlg->FindWindow(wxID_EXIT)->GetLabel(), _("&Abandon"));
    wxTEST_DIALOG(dlg->Close(false), wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_FALSE(dlg->IsWaitAbandoned());
    EXPECT_TRUE(dlg->PlotterHeld(4000, true));
    wxTEST_DIALOG(dlg->Close(false), wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_TRUE(dlg->IsWaitAbandoned());
    EXPECT_FALSE(dlg->PlotterHeld(5000, true));
}

TEST_F(CPlotProgressDlgTest, QuestionArrivesThroughProgressCall)
{
    // Nothing but the job's own progress calls runs the operator's click on Quit and the question.
    dlg->SetPointCount(10);
    dlg->CallAfter([this] { ClickQuit(); });
    int calls = 0;
    wxTEST_DIALOG(while (calls < 100 && dlg->SetPointIndex(++calls)){}, wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_TRUE(dlg->IsCancelled());
    EXPECT_LT(calls, 100);
}

TEST_F(CPlotProgressDlgTest, MinimisingTellsMainWindow)
{
    int noticesToMain = 0;
    other->Bind(wxEVT_ICONIZE, [&](wxIconizeEvent& event) {
        if (event.IsIconized() && event.GetId() == other->GetId()) ++noticesToMain;
    });
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(other);

    wxIconizeEvent minimised(dlg->GetId(), true);
    minimised.SetEventObject(dlg.get());
    dlg->GetEventHandler()->ProcessEvent(minimised);
    wxTheApp->SetTopWindow(previousTop);

    EXPECT_EQ(noticesToMain, 1);
}

} // namespace
