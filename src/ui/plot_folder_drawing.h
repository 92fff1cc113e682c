#pragma once
// Drawings of the plot folder as the plot list and the plot preview see them.
#include "model/polyline.h"
#include "readers/read_limits.h"

#include <wx/string.h>

namespace vellum {

class UiContext;

// The full path of a file of the folder.
wxString PlotFolderPath(const wxString& folder, const wxString& name);

// The context's plot folder file name, loaded with the context's reading, turned, mirrored and
// moved to the origin. A file that cannot be read counts as an empty drawing: no blocks, 0 x 0;
// one the reader gave up also returns why.
ReadRefusal LoadPlotDrawing(const UiContext& context, const wxString& name, bool turned, bool mirrored,
                            CPolylineArray& drawing);

// Why a drawing was given up, in the interface's language.
wxString RefusalWords(const ReadRefusal& refusal);

} // namespace vellum
