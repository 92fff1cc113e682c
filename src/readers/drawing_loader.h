#pragma once
// Loading a drawing file by its kind: DXF by the extension, every other file as HP-GL/2; each with
// the classic or the extended reader as the read context chooses. A drawing is passed on only when
// the file was read whole: one that changed while it was read, or a DXF that stops inside a
// section, is said to be so instead of giving the part that was read.
#include "model/orientation.h"
#include "model/polyline.h"
#include "readers/file_buffer.h"
#include "readers/read_context.h"

#include <functional>
#include <string>

namespace vellum {

enum class DrawingKind {
    kNone, // no such file, or a folder
    kDxf,  // the extension is .dxf, in any case
    kHpgl, // any other file
};

DrawingKind DrawingFileKind(const std::string& path);

// How a drawing file was read; true only when it was read whole.
struct DrawingRead {
    enum Status {
        kRead,
        kUnreadable, // it cannot be opened, or its reader refused it
        kChanged,    // its size, modification time or identity changed while it was read
        kCutShort,   // a DXF whose last entity is followed by neither ENDSEC nor EOF
    };

    // A loader that only knows whether it read the file.
    DrawingRead(bool read) : status(read ? kRead : kUnreadable) {}
    DrawingRead(Status readStatus, const FileStamp& fileStamp = FileStamp{}) : status(readStatus), stamp(fileStamp) {}
    explicit operator bool() const { return status == kRead; }

    Status status;
    FileStamp stamp; // the file as it was when the read began
};

// Runs read, a reader of the file at path, and judges what it read: kChanged when the file (the
// one open when the read began, or what path names after it) differs in size, modification time or
// identity from when it began; then, for a DXF, kCutShort when it ends inside a section. An HP-GL
// file may end anywhere. Only regular files are judged.
DrawingRead ReadWhole(const std::string& path, DrawingKind kind, const std::function<bool()>& read);

// Empties the drawing and reads the file as it is, with the reader its kind calls for. A file not
// read whole leaves the drawing empty.
DrawingRead ReadDrawing(const std::string& path, const ReadContext& context, CPolylineArray& drawing);

// Reads the file, then lays it out as orientation asks, whether it was read or not (a file that
// cannot be read leaves an empty or partial drawing). Returns the reading's result.
DrawingRead LoadDrawing(const std::string& path, const ReadContext& context, const Orientation& orientation,
                        CPolylineArray& drawing);

} // namespace vellum
