// The main window's plot file browser: the listing of the plot folder, the folder choice, the
// find box and the browser preview of the selected file.
#include "ui/file_name_text.h"
#include "ui/listing_texts.h"
#include "ui/mainframe.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"
#include "ui/toolkit_catalog.h"
#include "ui/ui_context.h"

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

using vellum::ColumnWidthFor;
using vellum::FormatFileDate;
using vellum::FormatFileSize;
using vellum::ShownFileName;
using vellum::ToolkitTranslation;
using vellum::WidenColumnFor;

namespace {

bool SameFolder(const wxString& a, const wxString& b)
{
    if (a == b) return true;
    struct stat first {
    }, second{};
    return stat(a.fn_str(), &first) == 0 && stat(b.fn_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

void CMainFrame::ListPlotFolder()
{
    plotFileList->DeleteAllItems();
    listedNames.clear();
    fileNameWidth = 0;
    browserView->SetFile(wxEmptyString, false, false);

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
        if (!opened) openError = errno;
        wxString name;
        // Files only, hidden ones left out, in the order the folder gives them.
        for (bool found = opened && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); found;
             found = dir.GetNext(&name)) {
            const wxFileName file(folder, name);
            const wxString shown = ShownFileName(name);
            const long row = plotFileList->InsertItem(plotFileList->GetItemCount(), shown);
            listedNames.push_back(name);
            const wxULongLong size = file.GetSize();
            wxDateTime modified;
            const bool timed = file.GetTimes(nullptr, &modified, nullptr) && modified.IsValid();
            const wxString texts[] = {shown, size == wxInvalidSize ? wxString() : FormatFileSize(size),
                                      timed ? FormatFileDate(modified) : wxString()};
            for (int column = 1; column < 3; ++column) plotFileList->SetItem(row, column, texts[column]);
            for (int column = 1; column < 3; ++column) WidenColumnFor(plotFileList, column, texts[column]);
            fileNameWidth = std::max(fileNameWidth, ColumnWidthFor(plotFileList, shown));
        }
    }
    WidenFilePane();
    FitFileColumns();
    if (!opened) wxLogSysError(openError, ToolkitTranslation("Cannot enumerate files in directory '%s'"), folder);
    ShowPlotFolder();
    plotView->Render(true);
}

wxString CMainFrame::ListedName(long row) const
{
    return row >= 0 && row < static_cast<long>(listedNames.size()) ? listedNames[row] : wxString();
}

void CMainFrame::FitFileColumns()
{
    if (plotFileList->GetColumnCount() < 3) return;
    const int others = plotFileList->GetColumnWidth(1) + plotFileList->GetColumnWidth(2);
    const int room = plotFileList->GetClientSize().x - others;
    const int width = std::max(fileNameLeast, std::min(fileNameWidth, room));
    if (plotFileList->GetColumnWidth(0) != width) plotFileList->SetColumnWidth(0, width);
}

void CMainFrame::WidenFilePane()
{
    auto* splitter = static_cast<wxSplitterWindow*>(FindWindow(ID_MAIN_SPLITTER));
    if (!splitter || plotFileList->GetColumnCount() < 3) return;
    const int frame = plotFileList->GetSize().x - plotFileList->GetClientSize().x;
    const int need = fileNameLeast + plotFileList->GetColumnWidth(1) + plotFileList->GetColumnWidth(2) + frame +
                     wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, plotFileList);
    if (splitter->GetSashPosition() < need) splitter->SetSashPosition(need);
}

void CMainFrame::ShowPlotFolder()
{
    const wxString text = wxString::Format(_("Plot folder: %s"), ShownFileName(uiContext.GetPlotFolder()));
    plotFileList->SetToolTip(text);
    if (plotFileList->GetSelectedItemCount() > 0 || plotList->GetSelectedItemCount() > 0) return;
    statusBar->SetStatusText(text, 0);
    folderShown = true;
    readingHintShown = false;
}

void CMainFrame::OnChooseFolder(wxCommandEvent&)
{
    const wxString path = wxDirSelector(_("Select plot files path"), uiContext.GetPlotFolder(), wxDD_DEFAULT_STYLE,
                                        wxDefaultPosition, this);
    if (!path.empty()) ChangePlotFolder(path);
}

void CMainFrame::ChangePlotFolder(const wxString& path)
{
    const wxString previous = uiContext.GetPlotFolder();
    uiContext.SetPlotFolder(path);
    ListPlotFolder();
    // Folders are told apart as the file system does, letter case included; another spelling
    // of the same folder (a trailing slash, a link to it) keeps the plot list.
    if (!SameFolder(path, previous)) plotList->RemoveAllRows();
}

void CMainFrame::OnRefresh(wxCommandEvent&) { ListPlotFolder(); }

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
    const wxString name = ListedName(event.GetIndex());
    browserView->SetFile(name, false, false);
    ShowReadingHint(name);
    event.Skip();
}

void CMainFrame::OnDeselected(wxListEvent& event)
{
    ShowPlotFolder();
    event.Skip();
}
