#include "support/expect_modal.h"
#include "support/main_frame_fixture.h"
#include "support/no_dialog.h"
#include "support/plot_folder.h"
#include "ui/listing_texts.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"
#include "ui/toolkit_catalog.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

using vellum::FormatFileSize;
using vellum::ToolkitTranslation;
using vellum::UnitRect;
using vellum::ViewTransform;

namespace {

struct SizeCase {
    unsigned long long bytes;
    const char* text;
};

TEST(FormatFileSize, PutsCommasBetweenGroupsOfThreeDigits)
{
    const SizeCase cases[] = {{0, "0"},
                              {999, "999"},
                              {1000, "1,000"},
                              {123456, "123,456"},
                              {1234567, "1,234,567"},
                              {10000000000ULL, "10,000,000,000"}};
    for (const SizeCase& c : cases) EXPECT_EQ(FormatFileSize(wxULongLong(c.bytes)), c.text) << c.bytes;
}

// Collects what the toolkit reports as errors instead of showing it.
class ErrorRecorder : public wxLog {
public:
    ErrorRecorder() : previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorRecorder() override { wxLog::SetActiveTarget(previous); }
    std::vector<wxString> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level <= wxLOG_Warning) errors.push_back(text);
    }

private:
    wxLog* previous;
};

class PlotFileBrowserTest : public MainFrameTest {
protected:
    PlotFileBrowserTest()
    {
        folder.Write("b.plt", RectanglePlt(1000, 1000));
        folder.Write("Alpha.plt", RectanglePlt(2000, 500));
        folder.Write("beta2.plt", RectanglePlt(500, 500));
        folder.Write("empty.dat", "");
        folder.Write("k1000.txt", std::string(1000, 'x'));
        folder.Write(".hidden.plt", RectanglePlt(10, 10));
        folder.Write("sub/inner.plt", RectanglePlt(10, 10));
        const wxDateTime march5(5, wxDateTime::Mar, 2024, 10);
        wxFileName(Path("Alpha.plt")).SetTimes(nullptr, &march5, nullptr);
    }
    wxString PlotFolder() const override { return folder.path.string(); }
    wxString Path(const char* name) const { return (folder.path / name).string(); }

    std::vector<wxString> Column(int column) const
    {
        std::vector<wxString> texts;
        for (long row = 0; row < frame->GetPlotFileList()->GetItemCount(); ++row)
            texts.push_back(frame->GetPlotFileList()->GetItemText(row, column));
        return texts;
    }
    wxString Cell(const wxString& name, int column) const
    {
        const long row = frame->GetPlotFileList()->FindItem(-1, name);
        return row < 0 ? wxString("no row") : frame->GetPlotFileList()->GetItemText(row, column);
    }
    long SelectedFileRow() const
    {
        return frame->GetPlotFileList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }

    TempPlotFolder folder;
};

TEST_F(PlotFileBrowserTest, ListsFilesOnlyInTheFoldersOwnOrderWithSizeAndDate)
{
    std::vector<wxString> expected;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.') expected.push_back(name);
    }
    EXPECT_EQ(Column(0), expected);
    EXPECT_EQ(Cell("empty.dat", 1), "0");
    EXPECT_EQ(Cell("k1000.txt", 1), "1,000");
    EXPECT_EQ(Cell("Alpha.plt", 2), "2024-03-05");
    EXPECT_EQ(frame->GetBrowserView()->GetFileName(), "");
}

TEST_F(PlotFileBrowserTest, SelectingARowPreviewsItsFileUnchanged)
{
    SelectRow(frame->GetPlotFileList(), frame->GetPlotFileList()->FindItem(-1, "Alpha.plt"));
    CPlotterView* view = frame->GetBrowserView();
    EXPECT_EQ(view->GetFileName(), "Alpha.plt");
    const UnitRect bounds = view->GetDrawing().Bounds();
    EXPECT_EQ(bounds.maxX - bounds.minX, 2000);
    EXPECT_EQ(bounds.maxY - bounds.minY, 500);
    EXPECT_EQ(frame->GetTitle(), _("CMainFrame")); // the browser preview never sets the caption
}

TEST_F(PlotFileBrowserTest, FindSelectsTheFirstNameStartingWithTheTextInAnyCase)
{
    wxTextCtrl* find = frame->GetFindBox();
    find->SetValue("BE");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, CMainFrame::ID_FIND_BOX);
    enter.SetEventObject(find);
    find->GetEventHandler()->ProcessEvent(enter);
    FlushEvents();

    const long row = SelectedFileRow();
    ASSERT_GE(row, 0);
    const wxString name = frame->GetPlotFileList()->GetItemText(row);
    EXPECT_TRUE(name.Lower().StartsWith("be")) << name;
    for (long before = 0; before < row; ++before)
        EXPECT_FALSE(frame->GetPlotFileList()->GetItemText(before).Lower().StartsWith("be"));
    EXPECT_EQ(frame->GetBrowserView()->GetFileName(), name);
    long from = 0, to = 0;
    find->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);

    // No match: the selection stays.
    find->SetValue("zz");
    find->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(SelectedFileRow(), row);
}

TEST_F(PlotFileBrowserTest, SameFolderKeepsThePlotListAnotherEmptiesIt)
{
    frame->AddToPlotList(wxArrayString(1, "b.plt"));
    SelectRow(frame->GetPlotList(), 0);
    ASSERT_EQ(frame->GetPlotView()->GetFileName(), "b.plt");

    frame->ChangePlotFolder(PlotFolder());
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    // The same folder by another path: a trailing slash, a link to it.
    frame->ChangePlotFolder(PlotFolder() + "/");
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    std::filesystem::create_directory_symlink(folder.path, folder.root / "link");
    frame->ChangePlotFolder((folder.root / "link").string());
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);

    TempPlotFolder other;
    other.Write("c.plt", RectanglePlt(10, 10));
    frame->ChangePlotFolder(other.path.string());
    EXPECT_EQ(frame->GetPlotFileList()->GetItemCount(), 1);
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), "");
    EXPECT_EQ(frame->GetTitle(), _("CMainFrame"));
}

// On Linux a folder spelt in other letter case is another folder: rows named for the files of
// the first would plot files of the second.
TEST_F(PlotFileBrowserTest, FolderSpeltInOtherCaseIsAnotherFolder)
{
    std::filesystem::create_directory(folder.root / "PLOTS");
    frame->AddToPlotList(wxArrayString(1, "b.plt"));
    frame->ChangePlotFolder((folder.root / "PLOTS").string());
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
    EXPECT_EQ(context.plotFolder, (folder.root / "PLOTS").string());
}

// The operator is told which folder and the system's reason: a missing folder and a plain file
// given as the folder fail for different reasons.
TEST_F(PlotFileBrowserTest, UnopenableFolderIsReportedInTheToolkitsWordsWithTheReason)
{
    const wxString english = "Cannot enumerate files in directory '%s'";
    // The toolkit's catalog is found under the name Debian gives it (the tests start in Chinese).
    if (wxGetLocale()->GetLanguage() != wxLANGUAGE_ENGLISH_UK) {
        EXPECT_NE(ToolkitTranslation(english), english);
    }
    std::ofstream(folder.root / "plain") << "not a folder";
    const struct {
        const char* name;
        int reason;
    } cases[] = {{"gone", ENOENT}, {"plain", ENOTDIR}};
    for (const auto& c : cases) {
        ErrorRecorder recorder;
        frame->ChangePlotFolder((folder.root / c.name).string());
        ASSERT_EQ(recorder.errors.size(), 1u) << c.name;
        const wxString path = (folder.root / c.name).string() + "/";
        EXPECT_NE(recorder.errors[0].Find(wxString::Format(ToolkitTranslation(english), path)), wxNOT_FOUND)
            << recorder.errors[0];
        EXPECT_NE(recorder.errors[0].Find(wxSysErrorMsgStr(c.reason)), wxNOT_FOUND) << recorder.errors[0];
        EXPECT_EQ(frame->GetPlotFileList()->GetItemCount(), 0) << c.name;
    }
}

// A link to a file on an unmounted share has no times: it used to pop up "Failed to retrieve
// file times" at every listing and show the date 292278994-08-16.
TEST_F(PlotFileBrowserTest, LinkToAMissingFileListsWithEmptySizeAndDateAndNoMessage)
{
    std::filesystem::create_symlink(folder.root / "share" / "gone.plt", folder.path / "linked.plt");
    ErrorRecorder recorder;
    EXPECT_NO_DIALOG(frame->ListPlotFolder());
    wxLog::FlushActive();
    EXPECT_EQ(recorder.errors, std::vector<wxString>{});
    EXPECT_EQ(Cell("linked.plt", 1), "");
    EXPECT_EQ(Cell("linked.plt", 2), "");
    EXPECT_EQ(Cell("Alpha.plt", 2), "2024-03-05");
}

TEST_F(PlotFileBrowserTest, CancellingTheFolderChooserChangesNothing)
{
    frame->GetPlotFileList()->DeleteItem(0); // a relisting would bring it back
    const int rows = frame->GetPlotFileList()->GetItemCount();
    wxCommandEvent click(wxEVT_BUTTON, CMainFrame::ID_PLOT_FOLDER);
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(click), wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));
    EXPECT_EQ(frame->GetPlotFileList()->GetItemCount(), rows);
    EXPECT_EQ(context.plotFolder, PlotFolder());
}

TEST_F(PlotFileBrowserTest, EmptyFolderPathListsTheWorkingFolder)
{
    context.plotFolder = "";
    frame->ListPlotFolder();
    // The tests run in the build's bin folder, which holds the test program itself.
    EXPECT_GE(frame->GetPlotFileList()->FindItem(-1, "vellum_ui_tests"), 0);
}

TEST_F(PlotFileBrowserTest, BrowserPreviewIgnoresTheMouse)
{
    SelectRow(frame->GetPlotFileList(), frame->GetPlotFileList()->FindItem(-1, "Alpha.plt"));
    CPlotterView* view = frame->GetBrowserView();
    const ViewTransform before = view->GetView();
    for (wxEventType type : {wxEVT_MOUSEWHEEL, wxEVT_RIGHT_DCLICK, wxEVT_MOTION}) {
        wxMouseEvent mouse(type);
        mouse.m_wheelRotation = 120;
        mouse.m_x = 20;
        mouse.m_y = 20;
        mouse.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(mouse);
    }
    EXPECT_EQ(view->GetView().zoom, before.zoom);
    EXPECT_EQ(view->GetView().panX, before.panX);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(3), "");
}

// Names as other machines write them, and a long one.
class PlotFolderNamesTest : public MainFrameTest {
protected:
    static constexpr const char* kGbkName = "\xd1\xf9\xb0\xe5_XL.plt"; // GBK for the UTF-8 below
    static constexpr const char* kGbkShown = "\xe6\xa0\xb7\xe6\x9d\xbf_XL.plt";
    static constexpr const char* kBrokenName = "x\xff.plt";
    static constexpr const char* kLongName = "M0707_style_of_the_spring_collection_from_a_cad_program.plt";

    PlotFolderNamesTest()
    {
        folder.Write(kGbkName, RectanglePlt(3000, 700));
        folder.Write(kBrokenName, RectanglePlt(100, 100));
        folder.Write(kLongName, RectanglePlt(100, 100));
        folder.Write("a_b&c.plt", RectanglePlt(100, 100));
    }
    wxString PlotFolder() const override { return folder.path.string(); }
    long Row(const wxString& shown) const { return frame->GetPlotFileList()->FindItem(-1, shown); }

    TempPlotFolder folder;
};

// GBK names showed as mojibake in both lists. They show decoded, a name that decodes in neither
// way with its bytes escaped, and every file still opens by its own bytes.
TEST_F(PlotFolderNamesTest, NamesNotInUtf8ShowDecodedAndOpenByTheirOwnBytes)
{
    wxListCtrl* files = frame->GetPlotFileList();
    const long gbk = Row(wxString::FromUTF8(kGbkShown));
    ASSERT_GE(gbk, 0);
    EXPECT_GE(Row("x\\xFF.plt"), 0);
    EXPECT_GE(Row("a_b&c.plt"), 0);

    SelectRow(files, gbk);
    const UnitRect bounds = frame->GetBrowserView()->GetDrawing().Bounds();
    EXPECT_EQ(bounds.maxX - bounds.minX, 3000);

    wxCommandEvent addAll(wxEVT_BUTTON, CMainFrame::ID_ADD_ALL);
    frame->GetEventHandler()->ProcessEvent(addAll);
    vellum::CPlotListView* list = frame->GetPlotList();
    const long row = list->FindItem(-1, wxString::FromUTF8(kGbkShown));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->GetItemText(row, 6), "76 x 18"); // read: 3000 x 700 units at 1000 dpi
    const std::vector<PlotItem> items = list->Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[row].path, (folder.path / kGbkName).string());
    EXPECT_GE(list->FindItem(-1, "x\\xFF.plt"), 0);

    // The caption names the file as the lists do.
    SelectRow(list, row);
    EXPECT_TRUE(frame->GetTitle().StartsWith(wxString::FromUTF8(kGbkShown))) << frame->GetTitle();
}

// The plot folder's path appeared nowhere in the window.
TEST_F(PlotFolderNamesTest, PlotFolderIsShownInTheListsTipAndWhileNothingIsSelected)
{
    const wxString shown = wxString::Format(_("Plot folder: %s"), PlotFolder());
    EXPECT_EQ(frame->GetPlotFileList()->GetToolTipText(), shown);
    wxStatusBar* status = frame->GetStatusBar();
    EXPECT_EQ(status->GetStatusText(0), shown);
    SelectRow(frame->GetPlotFileList(), Row("a_b&c.plt"));
    EXPECT_EQ(status->GetStatusText(0), "");
    frame->GetPlotFileList()->SetItemState(Row("a_b&c.plt"), 0, wxLIST_STATE_SELECTED);
    FlushEvents();
    EXPECT_EQ(status->GetStatusText(0), shown);
}

// At the designed 200 pixel pane the size column was cut at the pane's edge, and one long name
// widened its column and pushed the size and the date out of sight. The pane is widened to show
// the three columns at their designed widths or their texts' widths; the name column keeps to
// the room the others leave.
TEST_F(PlotFolderNamesTest, ColumnsShowWholeAndTheNameColumnKeepsToItsRoom)
{
    wxListCtrl* files = frame->GetPlotFileList();
    const int nameLeast = std::max(170, vellum::ColumnWidthFor(files, _("File name")));
    const auto room = [files] {
        return files->GetClientSize().x - files->GetColumnWidth(1) - files->GetColumnWidth(2);
    };
    const auto expectOthersWhole = [files] {
        EXPECT_GE(files->GetColumnWidth(1), std::max(80, vellum::ColumnWidthFor(files, _("File size"))));
        EXPECT_GE(files->GetColumnWidth(2), std::max(110, vellum::ColumnWidthFor(files, _("Last modify time"))));
        for (long row = 0; row < files->GetItemCount(); ++row)
            for (int column : {1, 2})
                EXPECT_GE(files->GetColumnWidth(column),
                          vellum::ColumnWidthFor(files, files->GetItemText(row, column)));
    };
    auto* splitter = static_cast<wxSplitterWindow*>(frame->FindWindow(CMainFrame::ID_MAIN_SPLITTER));
    EXPECT_GE(splitter->GetSashPosition(), 200);
    EXPECT_GE(room(), nameLeast) << "the date column is cut at the pane's edge";
    EXPECT_EQ(files->GetColumnWidth(0), room());
    expectOthersWhole();

    // A wider pane gives the name column room, up to the whole long name.
    const int longest = vellum::ColumnWidthFor(files, kLongName);
    splitter->SetSashPosition(480);
    FlushEvents();
    ASSERT_GT(room(), nameLeast);
    ASSERT_LT(room(), longest);
    EXPECT_EQ(files->GetColumnWidth(0), room());
    splitter->SetSashPosition(frame->GetClientSize().x - 20);
    FlushEvents();
    ASSERT_GT(room(), longest);
    EXPECT_EQ(files->GetColumnWidth(0), longest);
    expectOthersWhole();
    // A pane narrowed by the operator keeps the name column at its designed width.
    splitter->SetSashPosition(200);
    FlushEvents();
    EXPECT_EQ(files->GetColumnWidth(0), nameLeast);
}

} // namespace
