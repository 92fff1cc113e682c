// Loading a drawing file by its kind: DXF by the extension, every other file as HP-GL/2; each with
// the classic or the extended reader as the read context chooses.
#include "model/polyline.h"
#include "model/read_context.h"
#include "readers/dxfreader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/hpgl2reader.h"

#include <strings.h>
#include <sys/stat.h>

int CPolylineArray::GetFileKind(const std::string& path)
{
    if (path.empty()) return 0;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    // The extension is what follows the last dot of the name; the folder part is not looked at.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A name that begins with its only dot (".dxf") is a hidden file without an extension.
    if (dot == std::string::npos || dot <= nameStart) return 2;
    return ::strcasecmp(path.c_str() + dot + 1, "dxf") == 0 ? 1 : 2;
}

bool CPolylineArray::Load(const std::string& path, const ReadContext& context)
{
    Clear();
    const bool dxf = GetFileKind(path) == 1;
    if (context.reading == Reading::Extended)
        return dxf ? CDXFExtended(this, context).Read(path) : CHPGL2Extended(this, context).Read(path);
    if (dxf) return CDXF(this, context).Read(path);
    return CHPGL2(this, context).Read(path);
}
