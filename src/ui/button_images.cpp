/*
 * Holds the program's XPM pictures and turns them into toolkit bitmaps and icons on request.
 * Button pictures are found through a table searched from the top, while the program icon has its
 * own function and no table entry, so LoadButtonImage cannot return it.
 */
#include "ui/button_images.h"

#include <wx/image.h>

#include "ui/images/about.xpm"
#include "ui/images/addall.xpm"
#include "ui/images/back.xpm"
#include "ui/images/calc.xpm"
#include "ui/images/edit.xpm"
#include "ui/images/filesave.xpm"
#include "ui/images/folder.xpm"
#include "ui/images/forward.xpm"
#include "ui/images/language.xpm"
#include "ui/images/mirror.xpm"
#include "ui/images/plottericon.xpm"
#include "ui/images/print.xpm"
#include "ui/images/refresh.xpm"
#include "ui/images/removeall.xpm"
#include "ui/images/rotate.xpm"
#include "ui/images/setup.xpm"

namespace {

struct NamedImage {
    const char* name;
    const char* const* xpm;
};

// A new button picture needs its XPM file included above and an entry here, spelled exactly as the
// windows ask for it.
const NamedImage images[] = {
    {"XPM/Setup.xpm", setup_xpm},       {"XPM/Language.xpm", language_xpm},   {"XPM/print.xpm", print_xpm},
    {"XPM/filesave.xpm", filesave_xpm}, {"XPM/About.xpm", about_xpm},         {"XPM/forward.xpm", forward_xpm},
    {"XPM/AddAll.xpm", addall_xpm},     {"XPM/folder.xpm", folder_xpm},       {"XPM/Refresh.xpm", refresh_xpm},
    {"XPM/back.xpm", back_xpm},         {"XPM/RemoveAll.xpm", removeall_xpm}, {"XPM/edit.xpm", edit_xpm},
    {"XPM/Rotate.xpm", rotate_xpm},     {"XPM/Mirror.xpm", mirror_xpm},       {"XPM/Calc.xpm", calc_xpm},
};

} // namespace

wxBitmap LoadButtonImage(const wxString& name)
{
    // The comparison is case-sensitive: "XPM/Setup.xpm" is found, but "XPM/setup.xpm" falls
    // through to the empty bitmap.
    for (const NamedImage& image : images)
        if (name == image.name) return wxBitmap(image.xpm);
    return wxNullBitmap;
}

namespace vellum {

wxIcon LoadProgramIcon() { return wxIcon(plottericon_xpm); }

} // namespace vellum
