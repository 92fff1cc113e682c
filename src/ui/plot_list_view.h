#pragma once
// The main window's plot list control: one line for each row of the plot list, which it owns,
// and the list's commands. Its cells are only ever written from the rows, never read back.
#include "model/plotter_settings.h"
#include "plotlist/plot_list.h"

#include <wx/listctrl.h>

#include <vector>

class CPlotterView;

namespace vellum {

class CPlotListView : public wxListCtrl {
public:
    // The block counts and sizes follow settings as it is at each command; load and pathOf
    // reach the files of the plot folder.
    CPlotListView(wxWindow* parent, wxWindowID id, const PlotterSettings& settings, ListedDrawingLoader load,
                  PlotFolderPathOf pathOf);

    // The plot preview: it shows the selected row and is emptied when rows leave. Needed before
    // the first command.
    void SetPreview(CPlotterView* view) { preview = view; }
    // The seven headed columns, each at least its designed width and wide enough for its heading.
    void InsertColumns();

    wxString RowName(long row) const;
    // -1 when no row is selected.
    long SelectedRow() const;

    // Adds the plot folder's files of these names, or refreshes their rows.
    void Add(const wxArrayString& names);
    // Every row computed again, after new settings.
    void Recompute();
    // The rows whose files changed since they were computed are computed again, the preview too
    // when it shows one of them. Returns one line for each ("name: now 52 blocks, was 50 ..."),
    // empty when none changed.
    wxString RecountChanged();
    // One entry per row, top to bottom, for the plot job.
    std::vector<PlotItem> Items() const;
    // Each removal empties the plot preview; an index out of range, or a path of no row, does nothing.
    void RemoveRow(long row);
    void RemoveRowByPath(const wxString& path);
    void RemoveAllRows();
    // False, and the row unchanged, unless 1 <= begin <= stop <= the row's total.
    bool SetBlockRange(long row, int begin, int stop);
    // Puts the plot folder's file of this name on the list as a plot left it: turned and mirrored
    // as it was, with its range (1-based) where that still fits the drawing, else whole. False
    // when the range did not fit.
    bool PutBack(const wxString& name, bool turned, bool mirrored, int begin, int stop);
    // Loads the row's drawing, turned and mirrored as the row says, into the plot preview.
    void ShowInPreview(long row);

    // The commands of the buttons, keys and double-clicks; those on the selected row do nothing
    // while none is. Editing the range opens its dialog only for a row with blocks; removals ask
    // first and go ahead only on a yes.
    void EditSelectedBlockRange();
    void AskRemoveSelected();
    void AskRemoveAll();
    void RotateSelected();
    void MirrorSelected();

private:
    void ShowRow(long row);
    // The cell gets its text and the column the width to show it.
    void SetCell(long row, int column, const wxString& text);

    PlotList rows;
    const PlotterSettings& settings;
    ListedDrawingLoader load;
    PlotFolderPathOf pathOf;
    CPlotterView* preview = nullptr;
    // Like every other text of the window, "Yes" and "No" stay in the language it was built in
    // until the program restarts.
    wxString yesWord;
    wxString noWord;
};

} // namespace vellum
