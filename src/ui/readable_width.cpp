/*
 * Measures texts in the font of the window that shows them and takes the larger of that and the
 * width asked for. Both column functions get their figure from ColumnWidthFor, so headings and
 * rows are held to the same margin.
 */
#include "ui/readable_width.h"

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace vellum {

int ColumnWidthFor(wxListCtrl* list, const wxString& text)
{
    // The heading is drawn by the list's header window, which may keep a font of its own.
    int widest = list->GetTextExtent(text).x;
    for (wxWindow* child : list->GetChildren()) widest = std::max(widest, child->GetTextExtent(text).x);
    return widest + kColumnTextMargin;
}

void InsertReadableColumn(wxListCtrl* list, int column, const wxString& heading, int width)
{
    list->InsertColumn(column, heading, wxLIST_FORMAT_LEFT, std::max(width, ColumnWidthFor(list, heading)));
}

void WidenColumnFor(wxListCtrl* list, int column, const wxString& text)
{
    const int needed = ColumnWidthFor(list, text);
    // Only a wider text changes the column, so a width the operator has dragged out stays.
    if (list->GetColumnWidth(column) < needed) list->SetColumnWidth(column, needed);
}

void FitTextBox(wxTextCtrl* box, int width, const wxString& sample)
{
    const int needed = box->GetSizeFromText(sample).x;
    // The -1 leaves the height to the box's own best size. SetInitialSize also makes the result
    // the minimum size, so sizers do not squeeze the box below it.
    box->SetInitialSize(wxSize(std::max(width, needed), -1));
}

} // namespace vellum
