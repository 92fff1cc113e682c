#pragma once
// The left half of the main window: the listing of the plot folder with the browser preview of
// the selected file under it, the find box and the picture buttons over them. Its commands go up
// to the main window as the buttons' events (adding to the plot list, choosing the folder,
// listing it again); a double-click sends the add command its button would.
#include "readers/read_limits.h"

#include <wx/arrstr.h>
#include <wx/panel.h>

#include <vector>

class CPlotterView;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

namespace vellum {

class UiContext;

// What the plot file list's tool tip and the status bar say of the plot folder.
wxString PlotFolderText(const wxString& folder);

class CPlotFileBrowser : public wxPanel {
public:
    // The plot folder and the reading come from ui, which must outlive the panel; parent is the
    // main window's splitter.
    CPlotFileBrowser(UiContext& ui, wxWindow* parent);

    // The list's three headed columns, each at least its designed width and wide enough for its
    // heading; then the list fits its columns whenever it is resized.
    void InsertColumns();
    // Fills the list from the plot folder and empties the preview; a folder that cannot be opened
    // leaves the list empty and is reported.
    void ListPlotFolder();
    // The plot folder's file a row stands for, as the toolkit keeps its name (the row shows it
    // decoded); empty for a row out of range.
    wxString ListedName(long row) const;
    // The selected row's file; empty while none is selected.
    wxString SelectedName() const;
    wxArrayString ListedNames() const;
    // The file the preview shows is read again (another reading was chosen).
    void ReadShownFileAgain();
    // Why the reader gave up the file the preview shows, if it did.
    const ReadRefusal& GetRefusal() const { return refusal; }

    wxListCtrl* GetFileList() const { return fileList; }
    wxTextCtrl* GetFindBox() const { return findBox; }
    CPlotterView* GetPreview() const { return preview; }

private:
    void ShowFile(const wxString& name);
    // The columns each as wide as their texts and their designed widths; the name column grows
    // no further than the pane leaves beside the other two.
    void FitColumns();
    // The pane, 200 pixels as designed, is widened (never narrowed) to show the designed name
    // column and the size and date columns whole.
    void WidenPane();
    // Selects the first row whose name starts with the find box's text, in any letter case.
    void OnFind(wxCommandEvent& event);
    void OnFileSelected(wxListEvent& event);
    // Double-clicks arrive at the list's inner window; they send the add commands.
    void ConnectListMouse();

    UiContext& uiContext;
    wxTextCtrl* findBox = nullptr;
    wxListCtrl* fileList = nullptr;
    CPlotterView* preview = nullptr;
    ReadRefusal refusal;
    std::vector<wxString> listedNames;
    int nameWidth = 0; // what the name column needs for its texts
    int nameLeast = 0; // its designed width, or its heading's if wider
};

} // namespace vellum
