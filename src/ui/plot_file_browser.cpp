/*
 * Lists the plot folder's files, previews the selected one and sends the list commands up to the
 * main window. ListPlotFolder fills the list and keeps the undecoded names in a vector parallel to
 * the rows; selecting a row, by hand or through the find box, looks its name up there and reads
 * that file into the preview. InsertColumns has to run before the first listing, because the width
 * code does nothing until three columns exist.
 */
#include "ui/plot_file_browser.h"

#include "ui/file_name_text.h"
#include "ui/listing_texts.h"
#include "ui/mainframe.h"
#include "ui/picture_buttons.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"
#include "ui/toolkit_catalog.h"
#include "ui/ui_context.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>

namespace vellum {

wxString PlotFolderText(const wxString& folder)
{
    return wxString::Format(_("Plot folder: %s"), ShownFileName(folder));
}

CPlotFileBrowser::CPlotFileBrowser(UiContext& ui, wxWindow* parent)
    : wxPanel(parent, CMainFrame::ID_LEFT_PANEL, wxDefaultPosition, wxDefaultSize,
              wxCLIP_CHILDREN | wxNO_BORDER | wxTAB_TRAVERSAL, "panel"),
      uiContext(ui)
{
    wxBoxSizer* row = nullptr;
    wxBoxSizer* sizer = StartButtonPanel(this, row);
    AddPictureButton(this, row, CMainFrame::ID_ADD_SELECTED, "XPM/forward.xpm", _("Add selected file to plot list"));
    AddPictureButton(this, row, CMainFrame::ID_ADD_ALL, "XPM/AddAll.xpm", _("Add all files to plot list"));
    // The spacer takes up the free width, so the two folder buttons sit at the right edge and the
    // two add buttons at the left.
    row->AddStretchSpacer();
    AddPictureButton(this, row, CMainFrame::ID_PLOT_FOLDER, "XPM/folder.xpm", _("Setup plotter files path"));
    AddPictureButton(this, row, CMainFrame::ID_REFRESH, "XPM/Refresh.xpm", _("Refresh the plotter files"));
    // The find box has a row of its own: beside four buttons in a 200 pixel pane it would be a
    // few pixels wide.
    findBox = new wxTextCtrl(this, CMainFrame::ID_FIND_BOX, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    sizer->Add(findBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* splitter = new wxSplitterWindow(this, CMainFrame::ID_LEFT_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                          wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH);
    splitter->SetMinimumPaneSize(80);
    fileList = new wxListCtrl(splitter, CMainFrame::ID_PLOT_FILE_LIST, wxDefaultPosition, wxSize(160, -1),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxNO_BORDER,
                              wxDefaultValidator, "listCtrl");
    preview = new CPlotterView(uiContext, splitter, PreviewKind::kBrowser);
    splitter->SplitHorizontally(fileList, preview, 400);
    sizer->Add(splitter, 1, wxEXPAND, 5);

    findBox->Bind(wxEVT_TEXT_ENTER, &CPlotFileBrowser::OnFind, this);
    fileList->Bind(wxEVT_LIST_ITEM_SELECTED, &CPlotFileBrowser::OnFileSelected, this);
    ConnectListMouse();
}

void CPlotFileBrowser::InsertColumns()
{
    InsertReadableColumn(fileList, 0, _("File name"), 170);
    InsertReadableColumn(fileList, 1, _("File size"), 80);
    InsertReadableColumn(fileList, 2, _("Last modify time"), 110);
    // Read back rather than taken as 170, since a longer translated heading may have made the
    // column wider.
    nameLeast = fileList->GetColumnWidth(0);
    // Once the list has taken its new size, its columns take theirs.
    fileList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitColumns(); });
    });
}

void CPlotFileBrowser::ListPlotFolder()
{
    // Rows and listedNames are emptied together: a row's index is also its index in listedNames,
    // and a leftover name would shift every later lookup. The width, refusal and preview of the
    // former listing go with them.
    fileList->DeleteAllItems();
    listedNames.clear();
    nameWidth = 0;
    refusal = ReadRefusal{};
    preview->SetDrawing(wxEmptyString, CPolylineArray());

    wxString folder = uiContext.GetPlotFolder();
    if (folder.empty())
        folder = "./";
    else if (!folder.EndsWith("/"))
        folder += "/";

    // A folder that cannot be opened leaves the list empty and is reported in the toolkit's own
    // words with the system's reason, which its Unix port does not do by itself.
    bool opened = false;
    int openError = 0;
    {
        // Anything else the toolkit has to say while listing (a link to a missing file has no
        // times, a file may vanish under us) is not for the operator: such a row shows what
        // could be read and leaves the rest empty.
        wxLogNull quiet;
        wxDir dir;
        opened = dir.Open(folder);
        // Kept at once, because later calls, the closing of the directory included, may overwrite
        // errno before the failure is reported.
        if (!opened) openError = errno;
        wxString name;
        // Files only, hidden ones left out, in the order the folder gives them.
        for (bool found = opened && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); found;
             found = dir.GetNext(&name)) {
            const wxFileName file(folder, name);
            const wxString shown = ShownFileName(name);
            const long row = fileList->InsertItem(fileList->GetItemCount(), shown);
            // The undecoded name is stored, not the shown text, so that the file can still be
            // opened when its name does not decode cleanly. Each row is inserted at the end, which
            // keeps this entry at the row's own index.
            listedNames.push_back(name);
            const wxULongLong size = file.GetSize();
            wxDateTime modified;
            const bool timed = file.GetTimes(nullptr, &modified, nullptr) && modified.IsValid();
            const wxString texts[] = {shown, size == wxInvalidSize ? wxString() : FormatFileSize(size),
                                      timed ? FormatFileDate(modified) : wxString()};
            for (int column = 1; column < 3; ++column) fileList->SetItem(row, column, texts[column]);
            for (int column = 1; column < 3; ++column) WidenColumnFor(fileList, column, texts[column]);
            // Only the widest need is gathered here. FitColumns sets the name column afterwards,
            // when the other two columns have their final widths.
            nameWidth = std::max(nameWidth, ColumnWidthFor(fileList, shown));
        }
    }
    // The pane is widened first, since FitColumns shares out the room the list has by then.
    WidenPane();
    FitColumns();
    // Reported outside the block above, where wxLogNull would have swallowed the message too.
    if (!opened) wxLogSysError(openError, ToolkitTranslation("Cannot enumerate files in directory '%s'"), folder);
    fileList->SetToolTip(PlotFolderText(uiContext.GetPlotFolder()));
}

wxString CPlotFileBrowser::ListedName(long row) const
{
    // GetNextItem gives -1 when nothing is selected, so SelectedName relies on this range check
    // for its empty result.
    return row >= 0 && row < static_cast<long>(listedNames.size()) ? listedNames[row] : wxString();
}

wxString CPlotFileBrowser::SelectedName() const
{
    return ListedName(fileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

wxArrayString CPlotFileBrowser::ListedNames() const
{
    wxArrayString names;
    for (const wxString& name : listedNames) names.Add(name);
    return names;
}

void CPlotFileBrowser::ShowFile(const wxString& name)
{
    // The preview shows the file neither turned nor mirrored. The lambda may capture by reference
    // because ShowReadDrawing calls it before returning. A file read without refusal replaces an
    // earlier refusal with an empty one.
    refusal = ShowReadDrawing(*preview, name, [&](CPolylineArray& drawing) {
                  return LoadPlotDrawing(uiContext, name, false, false, drawing);
              }).refusal;
}

void CPlotFileBrowser::ReadShownFileAgain() { ShowFile(preview->GetFileName()); }

void CPlotFileBrowser::FitColumns()
{
    if (fileList->GetColumnCount() < 3) return;
    const int others = fileList->GetColumnWidth(1) + fileList->GetColumnWidth(2);
    const int room = fileList->GetClientSize().x - others;
    // The designed width wins over the room. With nameLeast 170 and the others 190 together, a
    // client width of 400 leaves 210: names needing 300 get 210, names needing 120 get 170. At a
    // client width of 300 only 110 is left, yet the column stays at 170 and the list scrolls
    // sideways.
    const int width = std::max(nameLeast, std::min(nameWidth, room));
    if (fileList->GetColumnWidth(0) != width) fileList->SetColumnWidth(0, width);
}

void CPlotFileBrowser::WidenPane()
{
    // This is the splitter around the whole panel, not the one inside it that parts list and
    // preview. Under any other parent the width is left alone.
    auto* splitter = wxDynamicCast(GetParent(), wxSplitterWindow);
    if (!splitter || fileList->GetColumnCount() < 3) return;
    const int frame = fileList->GetSize().x - fileList->GetClientSize().x;
    // Room for a vertical scroll bar is included, so that a long listing does not cover the date
    // column. Columns of 170, 80 and 110 with a 15 pixel bar and no border need 375, so a sash at
    // 200 moves to 375 and one at 500 stays.
    const int need = nameLeast + fileList->GetColumnWidth(1) + fileList->GetColumnWidth(2) + frame +
                     wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, fileList);
    if (splitter->GetSashPosition() < need) splitter->SetSashPosition(need);
}

void CPlotFileBrowser::OnFind(wxCommandEvent&)
{
    const wxString text = findBox->GetValue();
    if (text.empty()) return;
    // The search starts at the top each time, so pressing Enter again with the same text finds the
    // same row. It compares with the shown names, not the stored ones.
    const long row = fileList->FindItem(-1, text, true);
    if (row == wxNOT_FOUND) return;
    fileList->EnsureVisible(row);
    // Selecting the row raises the list's selection event, and OnFileSelected then loads the
    // preview as it does after a click.
    fileList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    findBox->SelectAll();
}

void CPlotFileBrowser::OnFileSelected(wxListEvent& event)
{
    // Done before the event goes on, so that GetRefusal already speaks of this file when the main
    // window handles it.
    ShowFile(ListedName(event.GetIndex()));
    // The main window says in its status bar what the reading passed over or gave up.
    event.Skip();
}

void CPlotFileBrowser::ConnectListMouse()
{
    // Command events climb from this panel to its parents, so the main window receives the same
    // event a click on the button would send.
    const auto sendCommand = [this](int id) {
        wxCommandEvent command(wxEVT_BUTTON, id);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
    };
    // Mouse events do not climb to parent windows, so handlers bound to the list itself would miss
    // clicks on its inner window.
    wxWindow* inner = fileList->GetMainWindowOfCompositeControl();
    inner->Bind(wxEVT_LEFT_DCLICK, [sendCommand](wxMouseEvent& event) {
        sendCommand(CMainFrame::ID_ADD_SELECTED);
        event.Skip();
    });
    inner->Bind(wxEVT_RIGHT_DCLICK, [sendCommand](wxMouseEvent& event) {
        sendCommand(CMainFrame::ID_ADD_ALL);
        event.Skip();
    });
}

} // namespace vellum
