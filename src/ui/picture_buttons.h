#pragma once
// The rows of picture buttons over the main window's two lists.
#include <wx/sizer.h>
#include <wx/string.h>

class wxPanel;
class wxWindow;

namespace vellum {

// Gives panel a vertical sizer (returned) that starts with a row for picture buttons.
wxBoxSizer* StartButtonPanel(wxPanel* panel, wxBoxSizer*& row);

// A picture button of the list commands in row, with its help text as tool tip, as F1 help and,
// while the pointer is on it, in status field 0 of the frame it is in.
void AddPictureButton(wxWindow* parent, wxSizer* row, int id, const char* image, const wxString& help);

} // namespace vellum
