#pragma once
// Drawings of the plot folder as the plot list and the plot preview see them.
#include "model/polyline.h"
#include "readers/drawing_loader.h"

#include <wx/string.h>

#include <functional>

class CPlotterView;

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

// Why a reader gave a drawing up (too large, nested too deep), in the interface's language;
// empty when it did not.
wxString RefusalWords(const ReadRefusal& refusal);

// Shows in view the drawing read fills, under the file name name, with why it was not read whole
// (or was given up) in the caption. The view lets its old drawing go before the read, so that two
// are never held at once. Returns what read returned.
using DrawingReader = std::function<DrawingRead(CPolylineArray& drawing)>;
DrawingRead ShowReadDrawing(CPlotterView& view, const wxString& name, const DrawingReader& read);

} // namespace vellum
