// Reading generated markers (HP-GL/2 of 1, 20 and 100 MB, DXF of 20 MB) with the drawing
// readers, and the same files with hp2xx and with a dxflib counter in the same run, for ratios
// (scripts/bench prints them).
#include "gen/kept_markers.h"
#include "model/polyline.h"
#include "model/read_context.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

int64_t CountPoints(const CPolylineArray& drawing)
{
    int64_t n = 0;
    for (const CPolyline& line : drawing.Polylines()) n += line.GetCount();
    return n;
}

struct ProgramTimes {
    double wall = -1.0; // seconds; negative when the program could not run or failed
    double cpu = 0.0;   // user + system seconds of the program
};

// Runs a program with its output thrown away.
ProgramTimes TimeProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramTimes times;
    if (spawned != 0) return times;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return times;
    times.wall = elapsed.count();
    times.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                usage.ru_stime.tv_usec / 1e6;
    return times;
}

// The program's wall time is the benchmark's time; its CPU time is the counter cpu_ms.
void TimeExternal(benchmark::State& state, const std::vector<std::string>& args, const std::string& file)
{
    double cpu = 0.0;
    for (auto _ : state) {
        const ProgramTimes times = TimeProgram(args);
        if (times.wall < 0) {
            state.SkipWithError((args[0] + " did not run").c_str());
            break;
        }
        state.SetIterationTime(times.wall);
        cpu += times.cpu;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
    state.counters["cpu_ms"] = state.iterations() ? cpu * 1e3 / static_cast<double>(state.iterations()) : 0.0;
}

void LoadMarker(benchmark::State& state, const std::string& path)
{
    int64_t points = 0;
    int polylines = 0;
    for (auto _ : state) {
        CPolylineArray drawing;
        if (!drawing.Load(path, benchgen::BenchReadContext())) {
            state.SkipWithError("cannot read the marker");
            break;
        }
        points = CountPoints(drawing);
        polylines = drawing.GetCount();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    state.counters["points"] = static_cast<double>(points);
    state.counters["polylines"] = polylines;
}

void BM_ReadHpgl(benchmark::State& state) { LoadMarker(state, benchgen::KeptMarker("plt", static_cast<int>(state.range(0)))); }
// Loads repeated in one process, as the browser preview loads file after file.
BENCHMARK(BM_ReadHpgl)->Arg(1)->Arg(20)->Arg(100)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// hp2xx parses the file but draws nothing: only page 2 is selected and the marker has one.
void BM_Hp2xx(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("plt", static_cast<int>(state.range(0)));
    TimeExternal(state, {"hp2xx", "-q", "-P", "2:2", "-m", "pbm", "-f", "/dev/null", path}, path);
}
BENCHMARK(BM_Hp2xx)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReadDxf(benchmark::State& state) { LoadMarker(state, benchgen::KeptMarker("dxf", static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ReadDxf)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfCount(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("dxf", static_cast<int>(state.range(0)));
    TimeExternal(state, {(ExeDir() / "dxfcount").string(), path}, path);
}
BENCHMARK(BM_DxfCount)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

double CpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// One load in a fresh child process, as a program that starts, reads one marker and ends: its
// wall and CPU time (every page touched for the first time) and its peak memory, the growth of
// the resident set from before the load to its high-water mark, against the file size plus twice
// the bytes of the points.
void BM_HpglFreshLoad(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("plt", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const ReadContext& context = benchgen::BenchReadContext();
            // Free memory inherited from the benchmarks before goes back to the system, so the
            // load cannot hide in it; then the high-water mark starts from here.
            malloc_trim(0);
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = StatusKilobytes("VmRSS");
            const double cpuBefore = CpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            CPolylineArray drawing;
            drawing.Load(path, context);
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
            const double result[4] = {static_cast<double>(StatusKilobytes("VmHWM") - before),
                                      static_cast<double>(CountPoints(drawing)), wall.count(),
                                      CpuSeconds() - cpuBefore};
            const ssize_t ignored = write(fds[1], result, sizeof result);
            (void)ignored;
            _exit(0);
        }
        close(fds[1]);
        double result[4] = {};
        const bool got = read(fds[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        if (!got) {
            state.SkipWithError("child failed");
            break;
        }
        const double fileMB = static_cast<double>(fs::file_size(path)) / 1e6;
        const double pointsMB = result[1] * sizeof(PlotPoint) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["points_MB"] = pointsMB;
        state.counters["peak_MB"] = result[0] * 1024 / 1e6;
        state.counters["budget_MB"] = fileMB + 2 * pointsMB;
        state.counters["load_ms"] = result[2] * 1e3;
        state.counters["load_cpu_ms"] = result[3] * 1e3;
    }
}
BENCHMARK(BM_HpglFreshLoad)->Arg(1)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
