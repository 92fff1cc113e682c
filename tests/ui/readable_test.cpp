// Values the operator can read, in each interface language: the find box, the list headings and
// cells, the number boxes of the dialogs. The designed pixel widths were made for narrower fonts
// than GTK's; every width is compared here with its text's extent as GTK measures it in the
// control's own font.
#include "support/app_language.h"
#include "support/expect_modal.h"
#include "support/language_names.h"
#include "support/main_frame_fixture.h"
#include "support/plot_folder.h"
#include "support/stderr_capture.h"
#include "support/test_ui_context.h"
#include "ui/blocksetdlg.h"
#include "ui/calcudlg.h"
#include "ui/plotprogressdlg.h"
#include "ui/plotsetdlg.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <filesystem>
#include <string>

using vellum::InterfaceFont;

namespace {

// A list shows a text whole when its column leaves this much beside it: the rows keep 8 pixels
// free at a cell's right and GTK starts them 2 pixels in; a heading is drawn 5 pixels in from
// each side of its header button.
constexpr int kListTextMargin = 10;

// The widest that any window of the list draws text in (the header may have its own font).
int TextWidthIn(wxListCtrl* list, const wxString& text)
{
    int widest = list->GetMainWindowOfCompositeControl()->GetTextExtent(text).x;
    for (wxWindow* child : list->GetChildren()) widest = std::max(widest, child->GetTextExtent(text).x);
    return widest;
}

// Every heading and every cell of the list fits its column.
void ExpectListReadable(wxListCtrl* list)
{
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, heading);
        const int width = list->GetColumnWidth(column);
        EXPECT_GE(width, TextWidthIn(list, heading.GetText()) + kListTextMargin) << heading.GetText();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const wxString cell = list->GetItemText(row, column);
            EXPECT_GE(width, TextWidthIn(list, cell) + kListTextMargin) << heading.GetText() << ": " << cell;
        }
    }
}

// The box shows its whole value: the control is at least as wide as GTK asks for that text.
void ExpectBoxShows(wxWindow* window, int id, const wxString& value)
{
    auto* box = wxDynamicCast(window->FindWindow(id), wxTextCtrl);
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(value);
    EXPECT_GE(box->GetSize().x, box->GetSizeFromText(value).x) << id << ": " << value;
}

class ReadableTest : public MainFrameTest, public ::testing::WithParamInterface<long> {
protected:
    ReadableTest()
    {
        // 39137 x 1200 mm at 1000 dots per inch: a marker of tens of metres.
        folder.Write("marker-39m.plt", RectanglePlt(1540827, 47244));
        folder.Write("small.plt", RectanglePlt(1000, 500));
        // Hundreds of gigabytes on the listing, without taking them on the disk.
        folder.Write("archive.dat", "");
        std::filesystem::resize_file(folder.path / "archive.dat", 123456789012ULL);
    }
    wxString PlotFolder() const override { return folder.path.string(); }

    void SetUp() override
    {
        RestartAppWithLanguage(GetParam());
        MainFrameTest::SetUp();
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        RestartAppWithLanguage(std::nullopt);
    }

    TempPlotFolder folder;
};

TEST_P(ReadableTest, FindBoxHasRoomToReadInTheDefaultLayout)
{
    wxTextCtrl* find = frame->GetFindBox();
    EXPECT_GE(find->GetSize().x, 120);
    // All of it inside the browser's pane.
    wxWindow* pane = frame->FindWindow(CMainFrame::ID_LEFT_PANEL);
    const wxRect inPane(pane->ScreenToClient(find->GetScreenPosition()), find->GetSize());
    EXPECT_TRUE(wxRect(pane->GetClientSize()).Contains(inPane)) << inPane.x << "+" << inPane.width;
}

TEST_P(ReadableTest, ListHeadingsAndCellsFitTheirColumns)
{
    frame->AddToPlotList(wxArrayString(1, "marker-39m.plt"));
    frame->AddToPlotList(wxArrayString(1, "small.plt"));
    ASSERT_EQ(frame->GetPlotList()->GetItemText(0, 6), "39137 x 1200");
    ASSERT_EQ(frame->GetPlotFileList()->GetItemText(frame->GetPlotFileList()->FindItem(-1, "archive.dat"), 1),
              "123,456,789,012");
    ExpectListReadable(frame->GetPlotFileList());
    ExpectListReadable(frame->GetPlotList());
}

TEST_P(ReadableTest, SettingsBoxesShowCalibratedFactorsAndBlockSizesWhole)
{
    CPlotSetDlg dialog(context, frame, CMainFrame::ID_PLOT_SET_DLG, _("Plotter setting"), wxDefaultPosition,
                       wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ExpectBoxShows(&dialog, CPlotSetDlg::ID_HORZ_FACTOR, "1.002004");
    ExpectBoxShows(&dialog, CPlotSetDlg::ID_VERT_FACTOR, "0.998765");
    ExpectBoxShows(&dialog, CPlotSetDlg::ID_BLOCK_WIDTH, "1600.00");
    ExpectBoxShows(&dialog, CPlotSetDlg::ID_BLOCK_LENGTH, "1200.00");
    ExpectBoxShows(&dialog, CPlotSetDlg::ID_RESOLUTION, "1016");
}

TEST_P(ReadableTest, StoredFactorLongerThanDesignedStillShowsWhole)
{
    context.settings.horzCompensation = 123.456787f;
    CPlotSetDlg dialog(context, frame, CMainFrame::ID_PLOT_SET_DLG, _("Plotter setting"), wxDefaultPosition,
                       wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* horz = wxDynamicCast(dialog.FindWindow(CPlotSetDlg::ID_HORZ_FACTOR), wxTextCtrl);
    EXPECT_GE(horz->GetSize().x, horz->GetSizeFromText(horz->GetValue()).x) << horz->GetValue();
}

TEST_P(ReadableTest, BlockRangeAndCalculatorBoxesShowTheirNumbersWhole)
{
    CBlockSetDlg blocks(frame);
    ExpectBoxShows(&blocks, CBlockSetDlg::ID_TOTAL_BLOCK, "12345");
    ExpectBoxShows(&blocks, CBlockSetDlg::ID_BEGIN_BLOCK, "12345");
    CCalcuDlg calculator(InterfaceFont(), frame);
    ExpectBoxShows(&calculator, CCalcuDlg::ID_DESIGN_SIZE, "39137.5");
    ExpectBoxShows(&calculator, CCalcuDlg::ID_SCALE_FACTOR, "1.002004");
}

// The seconds of a hold in mid-plot count on the block's line, whole in every language.
TEST_P(ReadableTest, HoldInMidPlotIsToldWholeInTheProgressDialog)
{
    CPlotProgressDlg progress(InterfaceFont(), frame);
    progress.SetBlockNumber(12345);
    progress.SetPointCount(100);
    progress.SetPointIndex(40);
    progress.PlotterHeld(999999000, false);
    auto* line = wxDynamicCast(progress.FindWindow(CPlotProgressDlg::ID_BLOCK_LABEL), wxStaticText);
    const wxString text = line->GetLabel();
    EXPECT_NE(text, wxString::Format(_("Plotting block : %d"), 12345));
    EXPECT_NE(text.Find("999999"), wxNOT_FOUND) << text;
    EXPECT_GE(line->GetSize().x, line->GetTextExtent(text).x) << text;
    // The file's line is as tall as a name with an underscore is drawn.
    progress.SetFileName("uniconv_1152");
    auto* file = wxDynamicCast(progress.FindWindow(CPlotProgressDlg::ID_FILE_LABEL), wxStaticText);
    EXPECT_GE(file->GetSize().y, file->GetTextExtent(file->GetLabel()).y) << file->GetLabel();
    const wxRect inDialog(line->GetPosition(), line->GetSize());
    EXPECT_TRUE(wxRect(progress.GetClientSize()).Contains(inDialog)) << text;
}

// The prompt for where a serial port goes was 1,089 pixels wide: its text is wrapped so that it
// fits a 1024 x 768 screen whole.
TEST_P(ReadableTest, DestinationPromptFitsA1024PixelScreen)
{
    CPlotSetDlg dialog(context, frame, CMainFrame::ID_PLOT_SET_DLG, _("Plotter setting"), wxDefaultPosition,
                       wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    wxWindow* change = dialog.FindWindow(CPlotSetDlg::ID_CHANGE_DESTINATION);
    wxCommandEvent click(wxEVT_BUTTON, CPlotSetDlg::ID_CHANGE_DESTINATION);
    click.SetEventObject(change);
    wxTEST_DIALOG(
        change->GetEventHandler()->ProcessEvent(click), InspectModal<wxTextEntryDialog>([](wxTextEntryDialog* prompt) {
            const wxSize size = prompt->GetSize();
            EXPECT_LE(size.x, 1024 - 40);
            EXPECT_LE(size.y, 768 - 40);
            int lines = 0;
            for (wxWindow* child : prompt->GetChildren()) {
                auto* text = wxDynamicCast(child, wxStaticText);
                if (!text) continue;
                ++lines;
                EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x) << text->GetLabel();
                EXPECT_LE(text->GetPosition().x + text->GetSize().x, prompt->GetClientSize().x) << text->GetLabel();
            }
            EXPECT_GE(lines, 2); // wrapped
            return wxID_CANCEL;
        }));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReadableTest, ::testing::Values(kEnglish, kSimplifiedChinese, kTraditionalChinese),
                         [](const ::testing::TestParamInfo<long>& language) {
                             return LanguageCaseName(language.param);
                         });

// GTK warned "Negative content width" when the find box was squeezed to a few pixels.
TEST(MainWindowStart, GivesNoToolkitWarning)
{
    TestUiContext context;
    context.plotFolder = VELLUM_BIN_DIR;
    StderrCapture capture;
    auto* frame = new CMainFrame(context, nullptr, CMainFrame::ID_CMAINFRAME, _("CMainFrame"), wxDefaultPosition,
                                 wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
    frame->Show(true);
    EXPECT_TRUE(WaitFor([frame] { return frame->IsShownOnScreen(); }));
    FlushEvents();
    frame->Destroy();
    FlushEvents();
    const std::string written = capture.Stop();
    EXPECT_EQ(written.find("Gtk-"), std::string::npos) << written;
}

} // namespace
