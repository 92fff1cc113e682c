#include "readers/extended/dxf_extended.h"

#include "readers/extended/dxf_collector.h"
#include "readers/extended/dxf_emitter.h"
#include "readers/read_limits.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using vellum::DxfDrawing;
using vellum::DxfEntity;

bool IsBinaryDxf(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[22] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0;
}

// Reads the file and draws it. Streaming, the model-space entities are drawn as they are read,
// so that a drawing of a million lines never holds them all; false, when the file turned out to
// need its end first (see StreamHolds).
bool DrawFile(FILE* file, uint64_t size, const ReadContext& context, CPolylineArray& target, bool streaming)
{
    DxfDrawing drawing;
    vellum::PointBudget budget(size);
    vellum::DxfEmitter emitter(drawing, context, target, budget);
    std::function<void(const DxfEntity&)> drawNow;
    if (streaming) drawNow = [&emitter](const DxfEntity& e) { emitter.DrawModel(e); };
    vellum::CollectDxf(file, size, drawing, drawNow);
    if (!emitter.StreamHolds()) return false;
    emitter.DrawKept();
    return true;
}

} // namespace

namespace vellum {

CDXFExtended::CDXFExtended(CPolylineArray* targetDrawing, const ReadContext& readContext)
    : target(targetDrawing), context(readContext)
{}

bool CDXFExtended::Read(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (IsBinaryDxf(path)) return false;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rt"), std::fclose);
    if (!file) return false;
    const uint64_t size = ::fstat(fileno(file.get()), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    try {
        // A garment pattern, or a file whose header sets its unit only after its first entity
        // (out of the usual order), is read again, keeping every entity to the end.
        if (!DrawFile(file.get(), size, context, *target, true)) {
            target->Clear();
            std::rewind(file.get());
            DrawFile(file.get(), size, context, *target, false);
        }
    } catch (const ReadRefused& refused) {
        target->Clear();
        if (context.refusal) *context.refusal = refused.refusal;
        return false;
    }
    return true;
}

} // namespace vellum
