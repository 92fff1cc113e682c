/*
 * Builds a 9 point font by face name, with the sans serif family as fallback.
 */
#include "ui/interface_font.h"

namespace vellum {

wxFont InterfaceFont()
{
    return wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString::FromUTF8("宋体"));
}

} // namespace vellum
