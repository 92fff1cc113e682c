#include "gen/kept_markers.h"

#include "gen/marker_files.h"
#include "readers/shx.h"

#include <cstdlib>
#include <filesystem>

namespace benchgen {

namespace fs = std::filesystem;

std::string KeptMarker(const char* kind, int megabytes)
{
    constexpr int64_t kMB = 1000 * 1000;
    const char* dir = std::getenv("VELLUM_BENCH_DIR");
    const fs::path folder = dir && *dir ? dir : "/tmp/vellum-bench-markers";
    fs::create_directories(folder);
    const bool dxf = std::string(kind) == "dxf";
    const fs::path path = folder / ("marker-" + std::to_string(megabytes) + "mb." + kind);
    if (!fs::exists(path) || fs::file_size(path) == 0) {
        const int64_t written = dxf ? WriteDxfMarker(path.string(), megabytes * kMB)
                                    : WriteHpglMarker(path.string(), megabytes * kMB);
        if (written == 0) fs::remove(path);
    }
    return path.string();
}

const ReadContext& BenchReadContext()
{
    static CSHX font;
    static const ReadContext context{
        font.Load((fs::read_symlink("/proc/self/exe").parent_path() / "Hztxt.shx").string()) ? &font : nullptr, 1000};
    return context;
}

} // namespace benchgen
