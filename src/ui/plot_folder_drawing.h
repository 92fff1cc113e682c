#pragma once
// Drawings of the plot folder as the plot list and the plot preview see them.
#include "model/polyline.h"
#include "readers/drawing_loader.h"

#include <wx/string.h>

namespace vellum {

class UiContext;

// The full path of a file of the folder.
wxString PlotFolderPath(const wxString& folder, const wxString& name);

// The context's plot folder file name, loaded with the context's reading, turned, mirrored and
// moved to the origin. A file that cannot be read counts as an empty drawing: no blocks, 0 x 0.
DrawingRead LoadPlotDrawing(const UiContext& context, const wxString& name, bool turned, bool mirrored,
                            CPolylineArray& drawing);

// What the operator is told of a file that was not read whole; empty for any other reading.
wxString NotWholeText(DrawingRead::Status status);

} // namespace vellum
