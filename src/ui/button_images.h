#pragma once
// Pictures compiled into the program: the button pictures, the calculator picture and the
// program icon, looked up by name as the windows ask for them.
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

// The picture registered under name ("XPM/Setup.xpm", "XPM/Calc.xpm", ...); an empty bitmap for
// any other name.
wxBitmap LoadButtonImage(const wxString& name);

namespace vellum {

// The program icon "PLOTTERICON" (32 x 32), set on the main window and the settings dialog.
wxIcon LoadProgramIcon();

} // namespace vellum
