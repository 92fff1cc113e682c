#pragma once
// The font of the whole interface: the workshop's Chinese texts are set in it at a small size,
// whatever the desktop's own font.
#include <wx/font.h>

namespace vellum {

wxFont InterfaceFont();

} // namespace vellum
