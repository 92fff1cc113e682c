// The reading of drawings chosen in the plotter settings dialog: shown from the context, kept in
// the store under its own key on OK, and handed to every reader through the read context.
#include "ui/plotsetdlg.h"

#include "app/plotterapp.h"
#include "store/user_store.h"
#include "support/main_frame_fixture.h"
#include "support/plot_folder.h"
#include "support/test_ui_context.h"
#include "support/ui_wait.h"
#include "ui/plotterview.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <memory>

using vellum::FormatSettings;
using vellum::Reading;

namespace {

class ReadingChoice : public ::testing::Test {
protected:
    void TearDown() override
    {
        dlg.reset();
        wxConfigBase::Get()->DeleteEntry("/Reading");
    }

    wxCheckBox* Open(Reading reading)
    {
        context.reading = reading;
        dlg = std::make_unique<CPlotSetDlg>(context);
        if (!dlg->Create(nullptr)) return nullptr;
        dlg->Show();
        FlushEvents();
        return dynamic_cast<wxCheckBox*>(dlg->FindWindow(CPlotSetDlg::ID_READING));
    }
    void Click(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dlg->FindWindow(id));
        dlg->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }

    TestUiContext context;
    std::unique_ptr<CPlotSetDlg> dlg;
};

TEST_F(ReadingChoice, CheckBoxShowsTheReadingInUse)
{
    for (Reading reading : {Reading::Classic, Reading::Extended}) {
        wxCheckBox* check = Open(reading);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetValue(), reading == Reading::Extended);
        EXPECT_EQ(check->GetLabel(),
                  wxGetTranslation("Read drawings from other CAD programs (extended HP-GL/2 and DXF)"));
    }
}

TEST_F(ReadingChoice, OkKeepsTheChoiceUnderItsOwnKeyAndTheReadersGetIt)
{
    const std::string settingsText = FormatSettings(context.settings);
    wxCheckBox* check = Open(Reading::Classic);
    ASSERT_NE(check, nullptr);
    check->SetValue(true);
    Click(wxID_OK);
    EXPECT_EQ(context.GetReading(), Reading::Extended);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Reading", ""), "extended");
    EXPECT_EQ(vellum::ReadStoredReading(*wxConfigBase::Get()), Reading::Extended);
    // The fourteen-line settings text stays as it was.
    EXPECT_EQ(FormatSettings(context.settings), settingsText);

    check = Open(Reading::Extended);
    ASSERT_NE(check, nullptr);
    check->SetValue(false);
    Click(wxID_OK);
    EXPECT_EQ(context.GetReading(), Reading::Classic);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Reading", ""), "classic");
}

TEST_F(ReadingChoice, ClosingWithoutOkLeavesTheReading)
{
    wxCheckBox* check = Open(Reading::Classic);
    ASSERT_NE(check, nullptr);
    check->SetValue(true);
    dlg.reset();
    EXPECT_EQ(context.GetReading(), Reading::Classic);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Reading", "none"), "none");
}

// A plot folder with a DXF whose outline is an LWPOLYLINE, which only the extended reading draws,
// and a plain HP-GL file that both readings draw alike. The window is built on the application:
// its reading reaches the readers through its read context. Its folder and reading are put back.
class ReadingHint : public MainFrameTest {
protected:
    ReadingHint()
    {
        folder.Write("outline.dxf", "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n"
                                    "10\n0\n20\n0\n10\n20\n20\n0\n0\nENDSEC\n0\nEOF\n");
        folder.Write("plain.plt", RectanglePlt(1000, 1000));
        for (const char* pattern : {"garment_graded_inch.dxf", "garment_metric.dxf"})
            std::filesystem::copy_file(std::string(VELLUM_FIXTURES) + "/drawings/extended/" + pattern,
                                       folder.path / pattern);
    }
    void SetUp() override
    {
        savedFolder = wxGetApp().Context().GetPlotFolder();
        savedReading = wxGetApp().Context().GetReading();
        wxGetApp().Context().Station().reading = Reading::Classic;
        MainFrameTest::SetUp();
        frame->ListPlotFolder();
        FlushEvents();
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        wxGetApp().Context().Station().reading = savedReading;
        wxGetApp().Context().SetPlotFolder(savedFolder);
    }
    vellum::UiContext& Context() override { return wxGetApp().Context(); }
    wxString PlotFolder() const override { return folder.path.string(); }

    wxListCtrl* Browser() const { return dynamic_cast<wxListCtrl*>(frame->FindWindow(CMainFrame::ID_PLOT_FILE_LIST)); }
    void Select(const wxString& name)
    {
        const long row = Browser()->FindItem(-1, name);
        ASSERT_GE(row, 0) << name;
        SelectRow(Browser(), row);
    }
    wxString Hint() const { return frame->GetStatusBar()->GetStatusText(0); }

    TempPlotFolder folder;
    wxString savedFolder;
    Reading savedReading = Reading::Classic;
};

TEST_F(ReadingHint, StatusBarNamesWhatTheClassicReadingPassedOver)
{
    Select("outline.dxf");
    EXPECT_NE(Hint().Find("LWPOLYLINE"), wxNOT_FOUND) << Hint();
    EXPECT_EQ(frame->GetBrowserView()->GetDrawing().GetCount(), 0);

    Select("plain.plt");
    EXPECT_EQ(Hint(), "");

    wxGetApp().Context().Station().reading = Reading::Extended;
    Select("outline.dxf");
    EXPECT_EQ(Hint(), "");
    EXPECT_EQ(frame->GetBrowserView()->GetDrawing().GetCount(), 1);
}

TEST_F(ReadingHint, StatusBarSaysWhenAGarmentPatternIsInInchesOrHasDrillHoles)
{
    // Inches and drill holes, then drill holes in millimetres: the hint names the 25.4 only for the first.
    Select("garment_graded_inch.dxf");
    EXPECT_NE(Hint().Find("25.4"), wxNOT_FOUND) << Hint();
    Select("garment_metric.dxf");
    EXPECT_NE(Hint(), "");
    EXPECT_EQ(Hint().Find("25.4"), wxNOT_FOUND) << Hint();

    wxGetApp().Context().Station().reading = Reading::Extended;
    Select("garment_graded_inch.dxf");
    EXPECT_EQ(Hint(), "");
}

} // namespace
