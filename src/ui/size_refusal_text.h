#pragma once
// Why a drawing cannot be plotted, in the operator's words: for its plot list row and for the
// message after a plot that passed it over.
#include "model/plot_size.h"

#include <wx/string.h>

namespace vellum {

wxString SizeRefusalText(const SizeRefusal& refusal);

} // namespace vellum
