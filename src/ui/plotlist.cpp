// The main window's plot list: the queue of drawings for the next plot job. Each row keeps its
// state only in its seven texts; every operation reads it back from them and loads the drawing
// again when it needs it.
#include "app/plotterapp.h"
#include "model/units.h"
#include "ui/blocksetdlg.h"
#include "ui/lenient_number.h"
#include "ui/mainframe.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"

#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// The values are column indexes in the list control. As the cells are the rows' storage, reading
// and writing both depend on this order matching the columns as they were created.
enum PlotListColumn { NAME, TOTAL, BEGIN, STOP, ROTATE, MIRROR, SIZE };

int ColumnNumber(wxListCtrl* list, long row, int column)
{
    return ParseLenientInt(list->GetItemText(row, column));
}

// Serves the file list and the plot list alike; -1 means nothing is selected.
long SelectedRow(wxListCtrl* list)
{
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// The cell gets its text and the column the width to show it.
void SetCell(wxListCtrl* list, long row, int column, const wxString& text)
{
    list->SetItem(row, column, text);
    WidenColumnFor(list, column, text);
}

// Removal only on a yes: Escape and the close box answer the question as No does.
bool Confirmed(const wxString& question, wxWindow* parent)
{
    return wxMessageBox(question, _("Information"), wxYES_NO | wxCENTRE, parent) == wxYES;
}

} // namespace

bool CMainFrame::IsRowTurned(long row) const
{
    // Whatever differs from the "No" word counts as turned, even an empty cell. The cell therefore
    // has to be written before this is asked, and with the same word that noWord holds.
    // IsRowMirrored follows the same rule.
    return plotList->GetItemText(row, ROTATE) != noWord;
}

bool CMainFrame::IsRowMirrored(long row) const
{
    return plotList->GetItemText(row, MIRROR) != noWord;
}

// Counts the drawing's blocks at the current settings and writes total, range and size. The range
// is always set back to the whole drawing, so a range chosen earlier is lost: 3 to 7 of 10 becomes
// 1 to 10 when the count is unchanged.
void CMainFrame::WriteRowBlocks(long row, const CPolylineArray& drawing)
{
    const PlotterSettings& settings = wxGetApp().GetSettings();
    int32_t extentX = 0, extentY = 0;
    const int count = drawing.CountBlocks(BlockWidthUnits(settings), BlockLengthUnits(settings), nullptr,
                                          nullptr, &extentX, &extentY);
    SetCell(plotList, row, TOTAL, wxString::Format("%d", count));
    // Blocks count from 1, and a drawing without blocks gets 0 for begin, stop and total.
    SetCell(plotList, row, BEGIN, wxString::Format("%d", count != 0 ? 1 : 0));
    SetCell(plotList, row, STOP, wxString::Format("%d", count));
    SetCell(plotList, row, SIZE,
            wxString::Format("%d x %d", vellum::UnitsToMillimetres(extentX, settings.resolution),
                             vellum::UnitsToMillimetres(extentY, settings.resolution)));
}

void CMainFrame::AddToPlotList(const wxArrayString& names)
{
    wxBusyCursor busy;
    for (const wxString& name : names) {
        // Names are matched as the file system tells files apart: LABEL.plt and label.plt are
        // two files and keep two rows.
        long row = -1;
        // The search ends at the first match, because row is then no longer negative.
        for (long i = 0; i < plotList->GetItemCount() && row < 0; ++i)
            if (plotList->GetItemText(i, NAME) == name) row = i;
        bool turned = false, mirrored = false;
        // A name already listed keeps its turning and mirroring and gets no second line. A new
        // line has empty cells, which would read as turned, so its flags start as false without
        // being asked for.
        if (row >= 0) {
            turned = IsRowTurned(row);
            mirrored = IsRowMirrored(row);
        } else {
            row = plotList->InsertItem(plotList->GetItemCount(), name);
            WidenColumnFor(plotList, NAME, name);
        }
        CPolylineArray drawing;
        // The drawing is loaded with the row's flags, so that the blocks and extents counted next
        // belong to the drawing as it will be plotted.
        LoadPlotDrawing(name, turned, mirrored, drawing);
        WriteRowBlocks(row, drawing);
        SetCell(plotList, row, ROTATE, YesNo(turned));
        SetCell(plotList, row, MIRROR, YesNo(mirrored));
    }
}

void CMainFrame::GetPlotItems(std::vector<PlotItem>& items)
{
    wxBusyCursor busy;
    // Whatever the caller's vector held is dropped; the items then follow the rows from top to
    // bottom.
    items.clear();
    for (long row = 0; row < plotList->GetItemCount(); ++row) {
        PlotItem item;
        item.path = std::string(PlotFolderPath(plotList->GetItemText(row, NAME)).fn_str());
        // The list counts blocks from 1 and the job from 0, both ends included: 3 to 7 becomes 2
        // to 6, still five blocks. A row without blocks holds 0 and 0 and gives -1 and -1.
        item.firstBlock = ColumnNumber(plotList, row, BEGIN) - 1;
        item.lastBlock = ColumnNumber(plotList, row, STOP) - 1;
        item.rotate = IsRowTurned(row);
        item.mirror = IsRowMirrored(row);
        items.push_back(item);
    }
}

// An index out of range is ignored, so the result of a search that found nothing can be passed in.
// The preview is emptied whichever row goes, not just for the one it shows.
void CMainFrame::RemovePlotListRow(long row)
{
    if (row < 0 || row >= plotList->GetItemCount()) return;
    plotList->DeleteItem(row);
    plotView->SetFile(wxEmptyString, false, false);
}

// The plot job calls this for an entry it has finished. It goes by path and not by row number,
// because the rows below move up with each removal.
void CMainFrame::RemovePlotItemByPath(const wxString& path)
{
    for (long row = 0; row < plotList->GetItemCount(); ++row) {
        // The path is built again from the present plot folder, so it matches only while that
        // folder is the one GetPlotItems used.
        if (PlotFolderPath(plotList->GetItemText(row, NAME)) == path) {
            RemovePlotListRow(row);
            // One row at most is removed; returning here also ends the loop before the shifted row
            // numbers could matter.
            return;
        }
    }
}

void CMainFrame::AddSelectedFile()
{
    const long row = SelectedRow(plotFileList);
    if (row >= 0) AddToPlotList(wxArrayString(1, plotFileList->GetItemText(row)));
}

void CMainFrame::AddAllFiles()
{
    // The names are collected first and handed over in one call, so that one busy cursor covers
    // the whole run.
    wxArrayString names;
    for (long row = 0; row < plotFileList->GetItemCount(); ++row) names.Add(plotFileList->GetItemText(row));
    AddToPlotList(names);
}

// Keys, buttons and double-clicks on the plot list meet here: Return edits the block range, Delete
// removes the row after a question. Other keys do nothing, and neither does a call without a
// selected row.
void CMainFrame::HandlePlotListKey(int keyCode)
{
    const long row = SelectedRow(plotList);
    if (row < 0) return;
    if (keyCode == WXK_RETURN) {
        const int total = ColumnNumber(plotList, row, TOTAL);
        // A row without blocks has no range to choose, so the dialog is not opened.
        if (total <= 0) return;
        CBlockSetDlg dialog(this, ID_BLOCK_SET_DLG, _("CBlockSetDlg"), wxDefaultPosition, wxSize(400, 300),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.SetBlocks(total, ColumnNumber(plotList, row, BEGIN), ColumnNumber(plotList, row, STOP));
        // The cells change only on OK; after any other answer they still hold the old range.
        if (dialog.ShowModal() == wxID_OK) {
            SetCell(plotList, row, TOTAL, wxString::Format("%d", dialog.GetTotalBlocks()));
            SetCell(plotList, row, BEGIN, wxString::Format("%d", dialog.GetBeginBlock()));
            SetCell(plotList, row, STOP, wxString::Format("%d", dialog.GetStopBlock()));
        }
    } else if (keyCode == WXK_DELETE) {
        if (Confirmed(_("Are you sure to remove file from plot list ?"), this)) RemovePlotListRow(row);
    }
}

// Works without a selection; an empty list returns before the question is asked.
void CMainFrame::RemoveAllPlotRows()
{
    if (plotList->GetItemCount() == 0) return;
    if (!Confirmed(_("Are you sure to remove all files from plot list ?"), this)) return;
    plotList->DeleteAllItems();
    plotView->SetFile(wxEmptyString, false, false);
}

void CMainFrame::OnRotate(wxCommandEvent&)
{
    const long row = SelectedRow(plotList);
    if (row < 0) return;
    // The new state is worked out from the cell before the cell is overwritten; asking again
    // afterwards would give the flipped answer.
    const bool turned = !IsRowTurned(row);
    SetCell(plotList, row, ROTATE, YesNo(turned));
    CPolylineArray drawing;
    LoadPlotDrawing(plotList->GetItemText(row, NAME), turned, IsRowMirrored(row), drawing);
    // Turning can change the extents and the number of blocks, so both are counted again, and the
    // row goes back to its whole range.
    WriteRowBlocks(row, drawing);
    // The preview takes the drawing just computed instead of reading the file again.
    plotView->SetDrawing(plotList->GetItemText(row, NAME), std::move(drawing));
}

void CMainFrame::OnMirror(wxCommandEvent&)
{
    const long row = SelectedRow(plotList);
    if (row < 0) return;
    const bool mirrored = !IsRowMirrored(row);
    // The cell has to be updated because it is the only record of the flag: the next plot job and
    // the next selection read it from there.
    SetCell(plotList, row, MIRROR, YesNo(mirrored));
    // Mirroring changes neither the extents nor the blocks: the range stays.
    plotView->SetFile(plotList->GetItemText(row, NAME), IsRowTurned(row), mirrored);
}

void CMainFrame::OnPlotRowSelected(wxListEvent& event)
{
    const long row = event.GetIndex();
    plotView->SetFile(plotList->GetItemText(row, NAME), IsRowTurned(row), IsRowMirrored(row));
    ShowReadingHint(plotList->GetItemText(row, NAME));
    event.Skip();
}

void CMainFrame::OnAddSelected(wxCommandEvent& event)
{
    AddSelectedFile();
    event.Skip();
}

void CMainFrame::OnAddAll(wxCommandEvent& event)
{
    AddAllFiles();
    event.Skip();
}

void CMainFrame::OnRemoveSelected(wxCommandEvent& event)
{
    // The button takes the same way as the Delete key, with the same question and the same check
    // for a selection; OnEditBlocks does this with Return.
    HandlePlotListKey(WXK_DELETE);
    event.Skip();
}

void CMainFrame::OnRemoveAll(wxCommandEvent& event)
{
    RemoveAllPlotRows();
    event.Skip();
}

void CMainFrame::OnEditBlocks(wxCommandEvent& event)
{
    HandlePlotListKey(WXK_RETURN);
    event.Skip();
}

void CMainFrame::OnPlotListKeyDown(wxListEvent& event)
{
    HandlePlotListKey(event.GetKeyCode());
    event.Skip();
}

// Needs both lists to exist and should run once: the handlers skip their events, so a second
// binding would run as well and add files or ask questions twice.
void CMainFrame::ConnectListMouse()
{
    wxWindow* files = plotFileList->GetMainWindowOfCompositeControl();
    // On the file list a left double-click adds the selected file and a right one adds the whole
    // listing.
    files->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        AddSelectedFile();
        event.Skip();
    });
    files->Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& event) {
        AddAllFiles();
        event.Skip();
    });
    wxWindow* plots = plotList->GetMainWindowOfCompositeControl();
    plots->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        HandlePlotListKey(WXK_RETURN);
        event.Skip();
    });
    // A right double-click concerns the whole list, not the row under the pointer, and
    // RemoveAllPlotRows asks before it clears anything.
    plots->Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& event) {
        RemoveAllPlotRows();
        event.Skip();
    });
}
