#pragma once
// Widths that hold their texts. The pixel widths the windows are designed with suit narrower
// fonts than GTK's; a box or a column is made wider whenever its text, as GTK measures it in the
// window's own font, would not fit.
#include <wx/string.h>

class wxListCtrl;
class wxTextCtrl;

namespace vellum {

// What a list column needs beside its text: the header draws its label inside a margin on each
// side, the rows theirs inside the column's padding.
constexpr int kColumnTextMargin = 18;

// The pixels a list column needs to show text whole, in the list's rows and in its heading.
int ColumnWidthFor(wxListCtrl* list, const wxString& text);

// Inserts a left-aligned column at least width wide that shows its heading whole.
void InsertReadableColumn(wxListCtrl* list, int column, const wxString& heading, int width);

// Widens the column (never narrows it) so that text, about to be shown in it, fits.
void WidenColumnFor(wxListCtrl* list, int column, const wxString& text);

// Makes the single-line box at least width wide and wide enough to show sample whole.
void FitTextBox(wxTextCtrl* box, int width, const wxString& sample);

} // namespace vellum
