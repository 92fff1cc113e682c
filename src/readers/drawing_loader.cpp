#include "readers/drawing_loader.h"

#include "readers/dxfreader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/hpgl2reader.h"

#include <strings.h>
#include <sys/stat.h>

namespace vellum {

DrawingKind DrawingFileKind(const std::string& path)
{
    if (path.empty()) return DrawingKind::kNone;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return DrawingKind::kNone;
    // The extension is what follows the last dot of the name; the folder part is not looked at.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A name that begins with its only dot (".dxf") is a hidden file without an extension.
    if (dot == std::string::npos || dot <= nameStart) return DrawingKind::kHpgl;
    return ::strcasecmp(path.c_str() + dot + 1, "dxf") == 0 ? DrawingKind::kDxf : DrawingKind::kHpgl;
}

bool ReadDrawing(const std::string& path, const ReadContext& context, CPolylineArray& drawing)
{
    drawing.Clear();
    const bool dxf = DrawingFileKind(path) == DrawingKind::kDxf;
    if (context.reading == Reading::Extended)
        return dxf ? CDXFExtended(&drawing, context).Read(path) : CHPGL2Extended(&drawing, context).Read(path);
    if (dxf) return CDXF(&drawing, context).Read(path);
    return CHPGL2(&drawing, context).Read(path);
}

bool LoadDrawing(const std::string& path, const ReadContext& context, const Orientation& orientation,
                 CPolylineArray& drawing)
{
    const bool read = ReadDrawing(path, context, drawing);
    Orient(drawing, orientation);
    return read;
}

} // namespace vellum
