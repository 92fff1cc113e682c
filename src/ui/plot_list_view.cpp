/*
 * Shows the rows of a PlotList in a report-style list control and turns keys, double-clicks and
 * the window's commands into changes to those rows. A row has the same index in both, so additions
 * and removals have to reach the PlotList and the control together. Changes go to the PlotList
 * first, and ShowRow then rewrites the cells from it. Drawings are read through the loader with
 * the settings of the moment, and the preview follows the selected row.
 */
#include "ui/plot_list_view.h"

#include "ui/blocksetdlg.h"
#include "ui/file_name_text.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"
#include "ui/size_refusal_text.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <utility>

namespace {

// The values are the column indexes that SetCell writes to, so their order has to match
// InsertColumns.
enum PlotListColumn {
    NAME,
    TOTAL,
    BEGIN,
    STOP,
    ROTATE,
    MIRROR,
    SIZE
};

// Removal only on a yes: Escape and the close box answer the question as No does.
bool Confirmed(const wxString& question, wxWindow* parent)
{
    return wxMessageBox(question, _("Information"), wxYES_NO | wxCENTRE, parent) == wxYES;
}

} // namespace

namespace vellum {

// The settings are kept by reference, so the caller's record has to outlive this control; the
// loader and the path function are moved into it.
CPlotListView::CPlotListView(wxWindow* parent, wxWindowID id, const PlotterSettings& settingsRecord,
                             ListedDrawingLoader loader, PlotFolderPathOf pathInFolder)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(100, 100),
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxNO_BORDER, wxDefaultValidator,
                 "listCtrl"),
      settings(settingsRecord), load(std::move(loader)), pathOf(std::move(pathInFolder)), yesWord(_("Yes")),
      noWord(_("No"))
{
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        ShowInPreview(event.GetIndex());
        event.Skip();
    });
    // Return and Delete act on the selected row, as the commands do. Skipping the event afterwards
    // leaves the control its normal key handling, such as moving the selection.
    Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN)
            EditSelectedBlockRange();
        else if (event.GetKeyCode() == WXK_DELETE)
            AskRemoveSelected();
        event.Skip();
    });
    // Double-clicks arrive at the list's inner window.
    wxWindow* inner = GetMainWindowOfCompositeControl();
    // The handler ignores the mouse position and edits the selected row; with nothing selected it
    // does nothing.
    inner->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        EditSelectedBlockRange();
        event.Skip();
    });
    inner->Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& event) {
        AskRemoveAll();
        event.Skip();
    });
}

// Has to run before the first Add, because ShowRow writes its texts into these columns.
void CPlotListView::InsertColumns()
{
    InsertReadableColumn(this, NAME, _("File name"), 250);
    InsertReadableColumn(this, TOTAL, _("Total block"), 50);
    InsertReadableColumn(this, BEGIN, _("Begin block"), 50);
    InsertReadableColumn(this, STOP, _("Stop block"), 50);
    InsertReadableColumn(this, ROTATE, _("Rotate"), 60);
    InsertReadableColumn(this, MIRROR, _("Mirror"), 60);
    InsertReadableColumn(this, SIZE, _("W x H (MM)"), 90);
    // Markers run to tens of metres: the size column starts wide enough for one of 99 m.
    WidenColumnFor(this, SIZE, wxString::Format("%d x %d", 99999, 9999));
}

// Gives the name as the row holds it, which can differ from the cell, where Add puts the text made
// by ShownFileName.
wxString CPlotListView::RowName(long row) const { return wxString::FromUTF8(rows.Row(row).name); }

// The control allows a single selection, so the first selected row found is the only one.
long CPlotListView::SelectedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void CPlotListView::SetCell(long row, int column, const wxString& text)
{
    SetItem(row, column, text);
    WidenColumnFor(this, column, text);
}

// Rewrites every cell but the name, which Add sets when it inserts the line.
void CPlotListView::ShowRow(long row)
{
    const PlotListRow& shown = rows.Row(row);
    SetCell(row, TOTAL, wxString::Format("%d", shown.totalBlocks));
    SetCell(row, BEGIN, wxString::Format("%d", shown.beginBlock));
    SetCell(row, STOP, wxString::Format("%d", shown.stopBlock));
    SetCell(row, ROTATE, shown.turned ? yesWord : noWord);
    SetCell(row, MIRROR, shown.mirrored ? yesWord : noWord);
    // A drawing its reader gave up, or that no plotter can take, shows why in place of its size.
    wxString size = wxString::Format("%d x %d", shown.widthMm, shown.heightMm);
    // A refusal from reading goes before one about size, so a row with both shows the reading one.
    if (shown.readRefusal)
        size = RefusalWords(shown.readRefusal);
    else if (shown.refusal)
        size = SizeRefusalText(shown.refusal);
    SetCell(row, SIZE, size);
}

void CPlotListView::Add(const wxArrayString& names)
{
    wxBusyCursor busy;
    for (const wxString& name : names) {
        const long row = static_cast<long>(rows.Add(name.utf8_string(), settings, load));
        // The PlotList already holds the new row while the control does not. With 3 lines shown, a
        // new name comes back as row 3 and gets a line; a known name comes back as 0 to 2 and is
        // only refreshed.
        if (row == GetItemCount()) {
            const wxString shown = ShownFileName(name);
            InsertItem(row, shown);
            WidenColumnFor(this, NAME, shown);
        }
        ShowRow(row);
    }
}

void CPlotListView::Recompute()
{
    wxBusyCursor busy;
    rows.Recompute(settings, load);
    for (long row = 0; row < GetItemCount(); ++row) ShowRow(row);
}

wxString CPlotListView::RecountChanged()
{
    wxBusyCursor busy;
    wxString lines;
    // The indexes returned are row numbers in both the PlotList and the control, so the changed
    // lines can be rewritten without a search.
    for (const RecountedRow& recounted : rows.RecountChanged(settings, load, pathOf)) {
        const long row = static_cast<long>(recounted.index);
        ShowRow(row);
        // The preview is loaded again only when the changed row is the selected one; otherwise it
        // would switch to a drawing the operator did not pick.
        if (row == SelectedRow()) ShowInPreview(row);
        const PlotListRow& shown = rows.Row(recounted.index);
        if (!lines.empty()) lines += "\n";
        lines += wxString::Format(_("%s: now %d blocks (was %d), blocks %d to %d to plot"), RowName(row),
                                  shown.totalBlocks, recounted.oldTotal, shown.beginBlock, shown.stopBlock);
    }
    return lines;
}

std::vector<PlotItem> CPlotListView::Items() const
{
    wxBusyCursor busy;
    return rows.Items(pathOf);
}

void CPlotListView::RemoveRow(long row)
{
    // The sign is tested before the cast, which would turn -1 into a huge index. The line is
    // deleted only when the PlotList gave up its row, so the two stay the same length.
    if (row < 0 || !rows.Remove(static_cast<size_t>(row))) return;
    DeleteItem(row);
    preview->SetDrawing(wxEmptyString, CPolylineArray());
}

void CPlotListView::RemoveRowByPath(const wxString& path)
{
    // The path is converted to the file system's bytes, the form in which FindPath is given it to
    // compare with the rows' paths.
    if (const std::optional<size_t> row = rows.FindPath(std::string(path.fn_str()), pathOf))
        RemoveRow(static_cast<long>(*row));
}

void CPlotListView::RemoveAllRows()
{
    rows.Clear();
    DeleteAllItems();
    preview->SetDrawing(wxEmptyString, CPolylineArray());
}

bool CPlotListView::SetBlockRange(long row, int begin, int stop)
{
    if (row < 0 || !rows.SetBlockRange(static_cast<size_t>(row), begin, stop)) return false;
    ShowRow(row);
    return true;
}

bool CPlotListView::PutBack(const wxString& name, bool turned, bool mirrored, int begin, int stop)
{
    // Add may find the name already listed and possibly turned or mirrored, so the row's state is
    // compared with the wanted one below instead of being taken as plain.
    Add(wxArrayString(1, &name));
    const std::optional<size_t> found = rows.Find(name.utf8_string());
    if (!found) return false;
    CPolylineArray drawing;
    // Rotate and Mirror flip the present state, so they run only where it differs. The range comes
    // after them because turning can change the number of blocks it is checked against.
    if (rows.Row(*found).turned != turned) rows.Rotate(*found, settings, load, drawing);
    if (rows.Row(*found).mirrored != mirrored) rows.Mirror(*found);
    const bool fits = rows.SetBlockRange(*found, begin, stop);
    // The row is shown even when the range was refused, since turning or mirroring may have
    // changed it after Add wrote the cells.
    ShowRow(static_cast<long>(*found));
    return fits;
}

void CPlotListView::ShowInPreview(long row)
{
    const PlotListRow& shown = rows.Row(row);
    ShowReadDrawing(*preview, RowName(row),
                    [&](CPolylineArray& drawing) { return load(shown.name, shown.turned, shown.mirrored, drawing); });
}

void CPlotListView::EditSelectedBlockRange()
{
    const long row = SelectedRow();
    if (row < 0) return;
    const PlotListRow& shown = rows.Row(row);
    if (shown.totalBlocks <= 0) return;
    CBlockSetDlg dialog(wxGetTopLevelParent(this), CBlockSetDlg::ID_CBLOCKSETDLG, _("CBlockSetDlg"), wxDefaultPosition,
                        wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.SetBlocks(shown.totalBlocks, shown.beginBlock, shown.stopBlock);
    // Only the two ends are taken from the dialog, not a total; SetBlockRange checks them against
    // the row and leaves it alone if they do not fit.
    if (dialog.ShowModal() == wxID_OK) SetBlockRange(row, dialog.GetBeginBlock(), dialog.GetStopBlock());
}

void CPlotListView::AskRemoveSelected()
{
    const long row = SelectedRow();
    if (row < 0) return;
    if (Confirmed(_("Are you sure to remove file from plot list ?"), wxGetTopLevelParent(this))) RemoveRow(row);
}

void CPlotListView::AskRemoveAll()
{
    if (GetItemCount() == 0) return;
    if (Confirmed(_("Are you sure to remove all files from plot list ?"), wxGetTopLevelParent(this))) RemoveAllRows();
}

void CPlotListView::RotateSelected()
{
    const long row = SelectedRow();
    if (row < 0) return;
    CPolylineArray drawing;
    // Rotate flips the row's turning and also hands back the turned drawing, which the preview
    // then takes over.
    rows.Rotate(static_cast<size_t>(row), settings, load, drawing);
    ShowRow(row);
    // The preview takes the drawing just computed instead of reading the file again.
    preview->SetDrawing(RowName(row), std::move(drawing));
}

void CPlotListView::MirrorSelected()
{
    const long row = SelectedRow();
    if (row < 0) return;
    rows.Mirror(static_cast<size_t>(row));
    ShowRow(row);
    // Mirroring changes neither the extents nor the blocks: the preview loads the file again.
    ShowInPreview(row);
}

} // namespace vellum
