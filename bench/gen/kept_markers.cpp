/*
 * Turns a kind and a size into the path of a marker file, writing the file only when it is missing
 * or empty, and supplies the context it is read with. The built-in writers and the external script
 * use different name prefixes, so their files never replace each other. Nothing but existence and
 * size is checked, so a changed generator shows its effect only after the old files are deleted.
 */
#include "gen/kept_markers.h"

#include "gen/marker_files.h"
#include "readers/shx.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace benchgen {

namespace fs = std::filesystem;

fs::path BenchFolder()
{
    const char* dir = std::getenv("VELLUM_BENCH_DIR");
    const fs::path folder = dir && *dir ? dir : "/tmp/vellum-bench-markers";
    fs::create_directories(folder);
    return folder;
}

std::string GeneratedMarker(const char* kind, int megabytes)
{
    const char* generator = std::getenv("VELLUM_MARKER_GEN");
    if (!generator || !*generator || !fs::exists(generator)) return std::string();
    const bool dxf = std::string(kind) == "dxf";
    const fs::path path = BenchFolder() / ("gen-marker-" + std::to_string(megabytes) + "mb." + kind);
    if (fs::exists(path) && fs::file_size(path) > 0) return path.string();
    std::vector<std::string> args = {"python3", generator, dxf ? "dxf" : "hpgl", std::to_string(megabytes),
                                     path.string()};
    // These pointers reach into the strings of args, so args must stay unchanged until the spawn
    // call has returned. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed start, a signal, a non-zero exit or a missing file all count as failure. Any
    // partial output is removed, as the next run would take a non-empty leftover for a finished
    // marker.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !fs::exists(path)) {
        std::error_code ignored;
        fs::remove(path, ignored);
        return std::string();
    }
    return path.string();
}

std::string KeptMarker(const char* kind, int megabytes)
{
    constexpr int64_t kMB = 1000 * 1000;
    const fs::path folder = BenchFolder();
    const bool dxf = std::string(kind) == "dxf";
    const fs::path path = folder / ("marker-" + std::to_string(megabytes) + "mb." + kind);
    if (!fs::exists(path) || fs::file_size(path) == 0) {
        // kMB is 64-bit, so the product is too; 3000 MB would not fit in an int.
        const int64_t written =
            dxf ? WriteDxfMarker(path.string(), megabytes * kMB) : WriteHpglMarker(path.string(), megabytes * kMB);
        // The path is returned even after a failed write, so the caller learns of it only when it
        // opens the file.
        if (written == 0) fs::remove(path);
    }
    return path.string();
}

const ReadContext& BenchReadContext()
{
    // The font comes first because the context's initialiser loads into it and keeps its address.
    // If loading fails, the context carries a null font instead.
    static CSHX font;
    static const ReadContext context{
        font.Load((fs::read_symlink("/proc/self/exe").parent_path() / "Hztxt.shx").string()) ? &font : nullptr, 1000};
    return context;
}

} // namespace benchgen
