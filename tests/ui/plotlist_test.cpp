/*
 * Checks the plot list of the main frame: how drawings get onto it, what each row shows, how rows
 * are turned, mirrored, limited to a range, or removed, and what the plot job gets from them.
 * Tests write small drawings to a temporary folder, drive the frame with synthetic button, key and
 * mouse events, then compare row texts, the preview and the PlotItem records. Events are processed
 * synchronously, so the results can be read on the next line. Expected dialogs are answered in
 * code, by wxExpectModal or by the two expectation classes here. A derived fixture swaps in a
 * context that records when drawings are read.
 */
#include "support/expect_modal.h"
#include "support/main_frame_fixture.h"
#include "support/no_dialog.h"
#include "support/plot_folder.h"
#include "ui/blocksetdlg.h"
#include "ui/plotsetdlg.h"
#include "ui/plotterview.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace {

class PlotListTest : public MainFrameTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so these three files are already in the
    // folder for whatever SetUp builds.
    PlotListTest()
    {
        folder.Write("marker.plt", TwoStripMarkerPlt()); // 800 x 1200 mm
        folder.Write("small.plt", RectanglePlt(1000, 500));
        folder.Write("notes.txt", "no drawing here");
    }
    wxString PlotFolder() const override { return folder.path.string(); }

    // Columns in order: name, total blocks, begin, stop, turned, mirrored, size. The row number is
    // not checked here, so tests assert the item count first.
    std::vector<wxString> Row(long row) const
    {
        std::vector<wxString> texts;
        for (int column = 0; column < 7; ++column) texts.push_back(frame->GetPlotList()->GetItemText(row, column));
        return texts;
    }
    // Goes straight to the frame's add function, so a name need not be in the file list, or even
    // exist on disk.
    void Add(const char* name) { frame->AddToPlotList(wxArrayString(1, name)); }
    // Runs the handlers before returning, including a modal question they ask, so a call can be
    // wrapped in wxTEST_DIALOG or EXPECT_NO_DIALOG.
    void Click(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(frame->FindWindow(id));
        frame->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }
    // A double-click as the list's inner window receives it.
    void DoubleClick(wxListCtrl* list, wxEventType type)
    {
        // Mouse events do not propagate to parent windows, so the event has to start at the window
        // where a real click would arrive. It carries no position; tests that need a certain row
        // select it first.
        wxWindow* inner = list->GetMainWindowOfCompositeControl();
        wxMouseEvent mouse(type);
        mouse.SetEventObject(inner);
        inner->GetEventHandler()->ProcessEvent(mouse);
    }
    void Key(int keyCode)
    {
        // Only the key code and the sender are filled in, not a row: the key acts on whatever the
        // test selected before.
        wxListEvent key(wxEVT_LIST_KEY_DOWN, CMainFrame::ID_PLOT_LIST);
        key.m_code = keyCode;
        key.SetEventObject(frame->GetPlotList());
        frame->GetPlotList()->GetEventHandler()->ProcessEvent(key);
    }

    // Builds the expected result of Row() in the same column order. Yes and No are translated at
    // the moment of the call, so this fits only while the locale is the one the window was built
    // with.
    static std::vector<wxString> Texts(const char* name, const char* total, const char* begin, const char* stop,
                                       bool turned, bool mirrored, const char* size)
    {
        return {name, total, begin, stop, turned ? _("Yes") : _("No"), mirrored ? _("Yes") : _("No"), size};
    }

    // Built after the MainFrameTest base and destroyed before it, so PlotFolder() may be called
    // from SetUp through TearDown, but not from the base's constructor or destructor.
    TempPlotFolder folder;
};

TEST_F(PlotListTest, AddSelectedWritesCountsRangeAndSize)
{
    SelectRow(frame->GetPlotFileList(), frame->GetPlotFileList()->FindItem(-1, "marker.plt"));
    Click(CMainFrame::ID_ADD_SELECTED);
    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    // The marker lies on two strips of three blocks, hence 6, and a new row starts with the full
    // range 1 to 6.
    EXPECT_EQ(Row(0), Texts("marker.plt", "6", "1", "6", false, false, "800 x 1200"));
}

TEST_F(PlotListTest, AddingAgainRefreshesTheRowAndResetsTheRange)
{
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 0);
    Click(CMainFrame::ID_ROTATE);
    // The range is narrowed to 3-4 of the turned marker's 4 blocks, so that a range left alone by
    // the second Add would show. The assertion makes sure it was accepted.
    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 3, 4));
    Add("marker.plt");
    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    // The turn is kept, the range reset.
    EXPECT_EQ(Row(0), Texts("marker.plt", "4", "1", "4", true, false, "1200 x 800"));
}

// On Linux LABEL.plt and label.plt are two files. They used to become one row that named one
// file and showed, and plotted, the other.
TEST_F(PlotListTest, NamesThatDifferOnlyInCaseAreTwoRowsEachOfItsOwnFile)
{
    folder.Write("LABEL.plt", RectanglePlt(2000, 1000));
    folder.Write("label.plt", RectanglePlt(1000, 500));
    // The two files were written after the frame had listed the folder, so it must list it again
    // before Add All can see them.
    frame->ListPlotFolder();
    Click(CMainFrame::ID_ADD_ALL);
    // The list control's own search ignores case too: rows are found by their exact names.
    std::vector<long> upperRows, lowerRows;
    for (long row = 0; row < frame->GetPlotList()->GetItemCount(); ++row) {
        if (frame->GetPlotList()->GetItemText(row) == "LABEL.plt") upperRows.push_back(row);
        if (frame->GetPlotList()->GetItemText(row) == "label.plt") lowerRows.push_back(row);
    }
    ASSERT_EQ(upperRows.size(), 1u);
    ASSERT_EQ(lowerRows.size(), 1u);
    const long upper = upperRows[0], lower = lowerRows[0];
    // The sizes prove which file was read: 2000 x 1000 units show as 51 x 25 mm, half of that as
    // 25 x 13.
    EXPECT_EQ(frame->GetPlotList()->GetItemText(upper, 6), "51 x 25");
    EXPECT_EQ(frame->GetPlotList()->GetItemText(lower, 6), "25 x 13");

    std::vector<PlotItem> items;
    frame->GetPlotItems(items);
    // Items come in row order, so a row number is also the index into the vector.
    EXPECT_EQ(items[upper].path, (folder.path / "LABEL.plt").string());
    EXPECT_EQ(items[lower].path, (folder.path / "label.plt").string());
}

TEST_F(PlotListTest, AddAllAndDoubleClicksOnTheFileList)
{
    // A right double-click adds the whole file list, a left one just the selected file.
    DoubleClick(frame->GetPlotFileList(), wxEVT_RIGHT_DCLICK);
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), frame->GetPlotFileList()->GetItemCount());
    // Empties the list directly, without the question that the Remove All button asks.
    frame->GetPlotList()->RemoveAllRows();

    SelectRow(frame->GetPlotFileList(), frame->GetPlotFileList()->FindItem(-1, "small.plt"));
    DoubleClick(frame->GetPlotFileList(), wxEVT_LEFT_DCLICK);
    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    EXPECT_EQ(Row(0), Texts("small.plt", "1", "1", "1", false, false, "25 x 13"));

    Click(CMainFrame::ID_ADD_ALL);
    // small.plt is on the list already and is not doubled: one row plus the three files of the
    // folder gives 3. notes.txt counts too, as the file list does not leave it out.
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 3);
}

TEST_F(PlotListTest, BlocksAlongThePaperOpenOnlyForMoreThanTenUnitsOver)
{
    struct Case {
        long length;
        const char* total;
    };
    // A remainder of up to 10 units past a full block is dropped: two blocks plus 10 stay 2, plus
    // 11 become 3. A drawing shorter than one block still gets its one block.
    const Case cases[] = {{2 * BLOCK_LENGTH + 10, "2"}, {2 * BLOCK_LENGTH + 11, "3"}, {11, "1"}, {BLOCK_LENGTH, "1"}};
    for (const Case& c : cases) {
        const std::string name = "len" + std::to_string(c.length) + ".plt";
        folder.Write(name, RectanglePlt(c.length, 100));
        Add(name.c_str());
        // Each length makes a new file name, so each Add appends a row and the last row is the one
        // just added.
        EXPECT_EQ(frame->GetPlotList()->GetItemText(frame->GetPlotList()->GetItemCount() - 1, 1), c.total) << c.length;
    }
}

// A file without a drawing and a missing file are both listed, with zeros in place of an error.
TEST_F(PlotListTest, UnreadableFileHasNoBlocksAndEnterDoesNothing)
{
    Add("notes.txt");
    Add("missing.plt");
    EXPECT_EQ(Row(0), Texts("notes.txt", "0", "0", "0", false, false, "0 x 0"));
    EXPECT_EQ(Row(1), Texts("missing.plt", "0", "0", "0", false, false, "0 x 0"));
    SelectRow(frame->GetPlotList(), 0);
    EXPECT_NO_DIALOG(Key(WXK_RETURN));
    EXPECT_NO_DIALOG(Click(CMainFrame::ID_EDIT_BLOCKS));

    std::vector<PlotItem> items;
    frame->GetPlotItems(items);
    ASSERT_EQ(items.size(), 2u);
    // Items count blocks from zero, one less than the row shows, so the row's 0 becomes -1 for a
    // file without blocks.
    EXPECT_EQ(items[0].firstBlock, -1);
    EXPECT_EQ(items[0].lastBlock, -1);
}

TEST_F(PlotListTest, SelectingARowShowsItInThePlotPreviewAndCaption)
{
    Add("small.plt");
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 1);
    CPlotterView* view = frame->GetPlotView();
    EXPECT_EQ(view->GetFileName(), "marker.plt");
    // Two strips of three blocks agree with the total of 6 in the row.
    EXPECT_EQ(view->GetStripCount(), 2);
    EXPECT_EQ(view->GetBlocksPerStrip(), 3);
    EXPECT_EQ(frame->GetTitle(), "marker.plt" + _(" - ") + _("CMainFrame"));
}

TEST_F(PlotListTest, DeleteAsksAndNoKeepsTheRow)
{
    Add("small.plt");
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 1);

    wxTEST_DIALOG(Key(WXK_DELETE), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);

    wxTEST_DIALOG(Click(CMainFrame::ID_REMOVE_SELECTED), wxExpectModal<wxMessageDialog>(wxYES));
    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    EXPECT_EQ(frame->GetPlotList()->GetItemText(0), "small.plt");
    // Row 0 is not selected in place of the removed row, so the preview and the caption go back to
    // their empty state.
    EXPECT_EQ(frame->GetPlotList()->GetSelectedItemCount(), 0);
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), "");
    EXPECT_EQ(frame->GetTitle(), _("CMainFrame"));
}

TEST_F(PlotListTest, RemoveAllAsksByButtonAndRightDoubleClick)
{
    EXPECT_NO_DIALOG(Click(CMainFrame::ID_REMOVE_ALL)); // nothing to remove, nothing asked
    Add("small.plt");
    Add("marker.plt");
    wxTEST_DIALOG(Click(CMainFrame::ID_REMOVE_ALL), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);
    wxTEST_DIALOG(DoubleClick(frame->GetPlotList(), wxEVT_RIGHT_DCLICK), wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 0);
}

// Escape or the close box on a removal question is no consent: the rows stay.
TEST_F(PlotListTest, DismissingARemovalQuestionKeepsTheRows)
{
    Add("small.plt");
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 1);
    wxTEST_DIALOG(Key(WXK_DELETE), wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);
    wxTEST_DIALOG(Click(CMainFrame::ID_REMOVE_SELECTED), wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);
    wxTEST_DIALOG(Click(CMainFrame::ID_REMOVE_ALL), wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);
    // The selection survives the dismissed questions as well, so the preview still shows its
    // drawing.
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), "marker.plt");
}

TEST_F(PlotListTest, RotateRecomputesAndResetsMirrorKeepsTheRange)
{
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 0);
    // Starting from 2-6 rather than the full range makes the reset visible: after the turn the row
    // must read 1-4.
    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 2, 6));

    Click(CMainFrame::ID_ROTATE);
    EXPECT_EQ(Row(0), Texts("marker.plt", "4", "1", "4", true, false, "1200 x 800"));
    // The preview got the turned drawing: 11 units over 1200 mm along the paper open a fourth block.
    EXPECT_EQ(frame->GetPlotView()->GetStripCount(), 1);
    EXPECT_EQ(frame->GetPlotView()->GetBlocksPerStrip(), 4);

    // Turning back changes the count from 4 to 6, so a range of 2-4 would no longer mean the same
    // blocks and is reset to 1-6.
    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 2, 4));
    Click(CMainFrame::ID_ROTATE);
    EXPECT_EQ(Row(0), Texts("marker.plt", "6", "1", "6", false, false, "800 x 1200"));

    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 2, 6));
    Click(CMainFrame::ID_MIRROR);
    // Mirroring leaves the block count at 6, so the chosen range 2-6 stays valid and is kept.
    EXPECT_EQ(Row(0), Texts("marker.plt", "6", "2", "6", false, true, "800 x 1200"));
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), "marker.plt");
}

TEST_F(PlotListTest, RowsKeepTheWindowsWordsAfterTheLanguageChangesWithoutRestart)
{
    Add("small.plt");
    const wxString no = frame->GetPlotList()->GetItemText(0, 4);
    // The operator picks another language and declines the restart: texts now translate
    // differently, but the window keeps its own words and the rows their state.
    wxLogNull quiet;
    // The destructor of wxLocale restores the previous locale, so the switch ends with this test.
    wxLocale other;
    other.Init(wxGetLocale()->GetLanguage() == wxLANGUAGE_ENGLISH_UK ? wxLANGUAGE_CHINESE_SIMPLIFIED
                                                                     : wxLANGUAGE_ENGLISH_UK);
    other.AddCatalog("Plotter");
    // Without a catalogue that really changes the word, the checks below would pass without
    // proving anything.
    ASSERT_NE(_("No"), no);
    std::vector<PlotItem> items;
    frame->GetPlotItems(items);
    ASSERT_EQ(items.size(), 1u);
    // A row's state must not be found by comparing its cell with the current translation of Yes or
    // No, since that no longer matches the text in the cell.
    EXPECT_FALSE(items[0].rotate);
    EXPECT_FALSE(items[0].mirror);

    Add("small.plt");
    EXPECT_EQ(frame->GetPlotList()->GetItemText(0, 4), no);
    EXPECT_EQ(frame->GetPlotList()->GetItemText(0, 5), no);
}

TEST_F(PlotListTest, PlotItemsAreZeroBasedWithTheJoinedPath)
{
    Add("small.plt");
    Add("marker.plt");
    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(1, 3, 5));
    SelectRow(frame->GetPlotList(), 1);
    Click(CMainFrame::ID_MIRROR);

    // Starts with four leftover entries: the size of 2 afterwards shows that GetPlotItems replaces
    // the contents instead of appending.
    std::vector<PlotItem> items(4);
    frame->GetPlotItems(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].path, (folder.path / "marker.plt").string());
    // The row's range 3-5 becomes 2-4 counted from zero, and the single block 1-1 of small.plt
    // becomes 0-0.
    EXPECT_EQ(items[1].firstBlock, 2);
    EXPECT_EQ(items[1].lastBlock, 4);
    EXPECT_FALSE(items[1].rotate);
    EXPECT_TRUE(items[1].mirror);
    EXPECT_EQ(items[0].firstBlock, 0);
    EXPECT_EQ(items[0].lastBlock, 0);
}

TEST_F(PlotListTest, FinishedItemsLeaveByExactPath)
{
    Add("small.plt");
    Add("marker.plt");
    // The path differs only in case, so nothing may be removed.
    frame->RemovePlotItemByPath((folder.path / "MARKER.plt").string());
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 2);
    frame->RemovePlotItemByPath((folder.path / "marker.plt").string());
    ASSERT_EQ(frame->GetPlotList()->GetItemCount(), 1);
    EXPECT_EQ(frame->GetPlotList()->GetItemText(0), "small.plt");

    // Row numbers past the end or below zero are ignored.
    frame->RemovePlotListRow(5);
    frame->RemovePlotListRow(-1);
    EXPECT_EQ(frame->GetPlotList()->GetItemCount(), 1);
}

// Answers the block range dialog with a new range, after checking what it was given.
class ExpectBlockRange : public wxExpectModalBase<CBlockSetDlg, ExpectBlockRange> {
public:
    // Keeps only the pointers, so the texts must outlive the expectation; string literals do.
    ExpectBlockRange(const char* newBegin, const char* newStop) : begin(newBegin), stop(newStop) {}

protected:
    int OnInvoked(CBlockSetDlg* dialog) const override
    {
        EXPECT_EQ(dialog->GetId(), 10023);
        EXPECT_EQ(dialog->GetTitle(), _("CBlockSetDlg"));
        // These values fit only the unturned marker with its full range, so a test must restore
        // 1-6 before it uses this class again.
        EXPECT_EQ(dialog->GetTotalBlocks(), 6);
        EXPECT_EQ(dialog->GetBeginBlock(), 1);
        EXPECT_EQ(dialog->GetStopBlock(), 6);
        // SetValue sends a text event as typing would, so handlers on the field run too.
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CBlockSetDlg::ID_BEGIN_BLOCK))->SetValue(begin);
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CBlockSetDlg::ID_STOP_BLOCK))->SetValue(stop);
        // Becomes the result of ShowModal. The OK button itself is not pressed, so its handler
        // does not run.
        return wxID_OK;
    }

private:
    const char* begin;
    const char* stop;
};

TEST_F(PlotListTest, EnterEditsTheBlockRangeOfTheSelectedRow)
{
    Add("marker.plt");
    SelectRow(frame->GetPlotList(), 0);
    wxTEST_DIALOG(Key(WXK_RETURN), ExpectBlockRange("2", "4"));
    EXPECT_EQ(Row(0), Texts("marker.plt", "6", "2", "4", false, false, "800 x 1200"));

    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 1, 6));
    // Begin and stop may be the same block: 3-3 plots just one.
    wxTEST_DIALOG(DoubleClick(frame->GetPlotList(), wxEVT_LEFT_DCLICK), ExpectBlockRange("3", "3"));
    EXPECT_EQ(Row(0), Texts("marker.plt", "6", "3", "3", false, false, "800 x 1200"));
}

// The settings dialog stores its record on OK; here the answer stands in for the operator.
class ExpectSettings : public wxExpectModalBase<CPlotSetDlg, ExpectSettings> {
public:
    // The record must be the one the frame reads, or the new length would not reach the list. It
    // is held by pointer so that the const OnInvoked can write to it.
    ExpectSettings(PlotterSettings& record, int answerGiven, float newBlockLength)
        : settings(&record), answer(answerGiven), blockLength(newBlockLength)
    {}

protected:
    int OnInvoked(CPlotSetDlg* dialog) const override
    {
        EXPECT_EQ(dialog->GetId(), 10122);
        // On any other answer the record stays as it was and the length given is unused.
        if (answer == wxID_OK) settings->blockLength = blockLength;
        return answer;
    }

private:
    PlotterSettings* settings;
    int answer;
    float blockLength;
};

TEST_F(PlotListTest, NewSettingsRecomputeEveryRowAndThePreview)
{
    Add("marker.plt");
    Add("small.plt");
    SelectRow(frame->GetPlotList(), 0);
    ASSERT_TRUE(frame->GetPlotList()->SetBlockRange(0, 2, 6));
    wxCommandEvent setup(wxEVT_TOOL, CMainFrame::ID_TOOL_SETUP);

    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(setup), ExpectSettings(context.settings, wxID_CANCEL, 0));
    // After Cancel the range still begins at 2, so the rows were not recomputed.
    EXPECT_EQ(frame->GetPlotList()->GetItemText(0, 2), "2");

    // Blocks of 0.8 m: the marker is two blocks along the paper, four in all.
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(setup), ExpectSettings(context.settings, wxID_OK, 0.8f));
    EXPECT_EQ(Row(0), Texts("marker.plt", "4", "1", "4", false, false, "800 x 1200"));
    EXPECT_EQ(frame->GetPlotView()->GetFileName(), "marker.plt");
    EXPECT_EQ(frame->GetPlotView()->GetBlocksPerStrip(), 2);
    EXPECT_EQ(frame->GetPlotView()->GetStripCount(), 2);
}

// Notes, each time the plot list reads a drawing, whether the window shows that it is busy and
// whether the settings dialog is still there.
class RecountWatch : public TestUiContext {
public:
    ReadContext GetReadContext() const override
    {
        // Looks through all top-level windows for the dialog's id, so a dialog that is closed but
        // not yet destroyed would still be found.
        if (watching) reads.push_back({wxIsBusy(), wxWindow::FindWindowById(CMainFrame::ID_PLOT_SET_DLG) != nullptr});
        return TestUiContext::GetReadContext();
    }

    struct Read {
        bool busy;
        bool dialogThere;
    };
    // Off by default, so that reads made while a test fills the list are not recorded.
    bool watching = false;
    // Mutable because GetReadContext is const but has to note each call.
    mutable std::vector<Read> reads;
};

class SettingsRecountTest : public PlotListTest {
protected:
    // Gives the frame the watching context instead of the fixture's usual one. Settings must then
    // be changed in watch.settings, not context.settings.
    vellum::UiContext& Context() override { return watch; }
    RecountWatch watch;
};

// OK with a big marker on the list froze the window for seconds with a ghost of the closed
// dialog. The dialog is gone before the rows are read again, under the busy cursor.
TEST_F(SettingsRecountTest, OkClosesTheDialogAndShowsTheBusyCursorBeforeRowsAreRecounted)
{
    Add("marker.plt");
    Add("small.plt");
    watch.watching = true;
    wxCommandEvent setup(wxEVT_TOOL, CMainFrame::ID_TOOL_SETUP);
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(setup), ExpectSettings(watch.settings, wxID_OK, 0.8f));
    watch.watching = false;
    // At least one read for each of the two rows. Without this check the loop would pass on an
    // empty record.
    ASSERT_GE(watch.reads.size(), 2u);
    for (const RecountWatch::Read& read : watch.reads) {
        EXPECT_TRUE(read.busy);
        EXPECT_FALSE(read.dialogThere);
    }
    // The busy cursor must be taken back once the recount is over.
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(Row(0), Texts("marker.plt", "4", "1", "4", false, false, "800 x 1200"));
}

} // namespace
