// The main window's plot file browser: the listing of the plot folder, the folder choice, the
// find box and the browser preview of the selected file.
#include "app/plotterapp.h"
#include "ui/listing_texts.h"
#include "ui/mainframe.h"
#include "ui/plotterview.h"

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/textctrl.h>

void CMainFrame::ListPlotFolder()
{
    plotFileList->DeleteAllItems();
    browserView->SetFile(wxEmptyString, false, false);

    wxString folder = wxGetApp().GetPlotFolder();
    if (folder.empty())
        folder = "./";
    else if (!folder.EndsWith("/"))
        folder += "/";

    // A folder that cannot be opened leaves the list empty and is reported in the toolkit's own
    // words, which its Unix port does not do by itself.
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder)) {
        wxLogError(wxGetTranslation("Cannot enumerate files in directory '%s'", "wxstd"), folder);
    } else {
        wxString name;
        // Files only, hidden ones left out, in the order the folder gives them.
        for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); found; found = dir.GetNext(&name)) {
            const wxFileName file(folder, name);
            const long row = plotFileList->InsertItem(plotFileList->GetItemCount(), name);
            const wxULongLong size = file.GetSize();
            plotFileList->SetItem(row, 1, size == wxInvalidSize ? wxString() : FormatFileSize(size));
            plotFileList->SetItem(row, 2, FormatFileDate(file.GetModificationTime()));
        }
    }
    plotView->Render(true);
}

void CMainFrame::OnChooseFolder(wxCommandEvent&)
{
    const wxString path = wxDirSelector(_("Select plot files path"), wxGetApp().GetPlotFolder(),
                                        wxDD_DEFAULT_STYLE, wxDefaultPosition, this);
    if (!path.empty()) ChangePlotFolder(path);
}

void CMainFrame::ChangePlotFolder(const wxString& path)
{
    const wxString previous = wxGetApp().GetPlotFolder();
    wxGetApp().SetPlotFolder(path);
    ListPlotFolder();
    if (!path.IsSameAs(previous, false)) {
        plotList->DeleteAllItems();
        plotView->SetFile(wxEmptyString, false, false);
    }
}

void CMainFrame::OnRefresh(wxCommandEvent&)
{
    ListPlotFolder();
}

void CMainFrame::OnFind(wxCommandEvent&)
{
    const wxString text = findBox->GetValue();
    if (text.empty()) return;
    const long row = plotFileList->FindItem(-1, text, true);
    if (row == wxNOT_FOUND) return;
    plotFileList->EnsureVisible(row);
    plotFileList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    findBox->SelectAll();
}

void CMainFrame::OnFileSelected(wxListEvent& event)
{
    browserView->SetFile(plotFileList->GetItemText(event.GetIndex()), false, false);
    event.Skip();
}
