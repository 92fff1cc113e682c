#pragma once
// Loading a drawing file by its kind: DXF by the extension, every other file as HP-GL/2; each with
// the classic or the extended reader as the read context chooses.
#include "model/orientation.h"
#include "model/polyline.h"
#include "readers/read_context.h"

#include <string>

namespace vellum {

enum class DrawingKind {
    kNone, // no such file, or a folder
    kDxf,  // the extension is .dxf, in any case
    kHpgl, // any other file
};

DrawingKind DrawingFileKind(const std::string& path);

// Empties the drawing and reads the file as it is, with the reader its kind calls for.
bool ReadDrawing(const std::string& path, const ReadContext& context, CPolylineArray& drawing);

// Reads the file, then lays it out as orientation asks, whether it was read or not (a file that
// cannot be read leaves an empty or partial drawing). Returns the reader's result.
bool LoadDrawing(const std::string& path, const ReadContext& context, const Orientation& orientation,
                 CPolylineArray& drawing);

} // namespace vellum
