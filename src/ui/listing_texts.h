#pragma once
// Texts of the plot file list's size and date columns.
#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/string.h>

namespace vellum {

// Decimal digits with a comma between groups of three from the right: 1234567 is "1,234,567".
wxString FormatFileSize(wxULongLong bytes);

// The local date as "%Y-%m-%d".
wxString FormatFileDate(const wxDateTime& time);

} // namespace vellum
