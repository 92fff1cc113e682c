// Reading generated markers (HP-GL/2 of 1, 20 and 100 MB, DXF of 20 MB) with the drawing
// readers, and the same files with hp2xx and with a dxflib counter in the same run, for ratios
// (scripts/bench prints them). Last, whole processes, each started afresh: vellum-plot info against
// hp2xx or the dxflib counter and against a bare scan of the numbers, taken in turn round by round.
#include "gen/fresh_load.h"
#include "gen/kept_markers.h"
#include "model/polyline.h"
#include "readers/drawing_loader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using vellum::ReadDrawing;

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

// Runs a program with its output thrown away, or kept in output when it is given.
ProgramTimes TimeProgram(const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (output && pipe(fds) != 0) return ProgramTimes{};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(fds[1]);
        output->clear();
        char buffer[4096];
        ssize_t n;
        while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<size_t>(n));
        close(fds[0]);
    }
    ProgramTimes times;
    if (spawned != 0) return times;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return times;
    times.wall = elapsed.count();
    times.cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    return times;
}

// The largest resident set of a run of the program in MB, as GNU time reports it; negative when
// there is no /usr/bin/time. A child started from this process cannot be asked directly: the
// kernel carries the resident set of the process it was started from into the child's peak.
// time starts the program from a process of its own, which is small.
double PeakMegabytes(const std::vector<std::string>& args)
{
    if (!fs::exists("/usr/bin/time")) return -1.0;
    const std::string report = (fs::temp_directory_path() / ("vellum-bench-peak-" + std::to_string(getpid()))).string();
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), args.begin(), args.end());
    if (TimeProgram(timed).wall < 0) return -1.0;
    std::ifstream in(report);
    long kilobytes = -1;
    in >> kilobytes;
    fs::remove(report);
    return kilobytes < 0 ? -1.0 : kilobytes * 1024.0 / 1e6;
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
        if (!ReadDrawing(path, benchgen::BenchReadContext(), drawing)) {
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

void BM_ReadHpgl(benchmark::State& state)
{
    LoadMarker(state, benchgen::KeptMarker("plt", static_cast<int>(state.range(0))));
}
// Loads repeated in one process, as the browser preview loads file after file.
BENCHMARK(BM_ReadHpgl)->Arg(1)->Arg(20)->Arg(100)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// hp2xx parses the file but draws nothing: only page 2 is selected and the marker has one.
void BM_Hp2xx(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("plt", static_cast<int>(state.range(0)));
    TimeExternal(state, {"hp2xx", "-q", "-P", "2:2", "-m", "pbm", "-f", "/dev/null", path}, path);
}
BENCHMARK(BM_Hp2xx)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReadDxf(benchmark::State& state)
{
    LoadMarker(state, benchgen::KeptMarker("dxf", static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadDxf)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfCount(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("dxf", static_cast<int>(state.range(0)));
    TimeExternal(state, {(ExeDir() / "dxfcount").string(), path}, path);
}
BENCHMARK(BM_DxfCount)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

// One load in a fresh child process, as a program that starts, reads one marker and ends: its
// wall and CPU time (every page touched for the first time) and its peak memory, the growth of
// the resident set from before the load to its high-water mark, against the file size plus ten
// bytes a point.
void BM_HpglFreshLoad(benchmark::State& state)
{
    const std::string path = benchgen::KeptMarker("plt", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const benchgen::FreshLoad load = benchgen::LoadInChild(path, benchgen::BenchReadContext());
        if (!load.ran) {
            state.SkipWithError("child failed");
            break;
        }
        const double fileMB = static_cast<double>(fs::file_size(path)) / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["points_MB"] = load.points * sizeof(PlotPoint) / 1e6;
        state.counters["peak_MB"] = load.peakBytes / 1e6;
        state.counters["budget_MB"] = fileMB + 10 * load.points / 1e6;
        state.counters["load_ms"] = load.seconds * 1e3;
        state.counters["load_cpu_ms"] = load.cpuSeconds * 1e3;
    }
}
BENCHMARK(BM_HpglFreshLoad)->Arg(1)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whole processes, each started afresh, on the shared generator's marker (the built-in one when
// $VELLUM_MARKER_GEN names no generator): vellum-plot info as the user runs it, the program it is
// compared with, a bare scan of the file's numbers and, when $VELLUM_PREVIOUS_PLOT names one, the
// vellum-plot of an earlier build. Each round runs them in turn, so that a change in the machine's
// load meets all of them alike; the counters are medians over the rounds, with the spread. The peak
// memory of each comes from one run more; ours is held against the file size plus ten bytes a point.
void BM_WholeProcess(benchmark::State& state, const char* kind)
{
    const int megabytes = static_cast<int>(state.range(0));
    std::string path = benchgen::GeneratedMarker(kind, megabytes);
    if (path.empty()) path = benchgen::KeptMarker(kind, megabytes);
    const std::string ours = (ExeDir() / "vellum-plot").string();
    if (!fs::exists(ours)) {
        state.SkipWithError("vellum-plot is not built here (configure with the desktop program)");
        return;
    }
    const bool dxf = std::string(kind) == "dxf";
    std::vector<std::pair<std::string, std::vector<std::string>>> programs = {
        {"ours", {ours, "info", path}},
        {dxf ? "dxfcount" : "hp2xx",
         dxf ? std::vector<std::string>{(ExeDir() / "dxfcount").string(), path}
             : std::vector<std::string>{"hp2xx", "-q", "-P", "2:2", "-m", "pbm", "-f", "/dev/null", path}},
        {"scan", {(ExeDir() / "barescan").string(), path}},
    };
    const char* previous = std::getenv("VELLUM_PREVIOUS_PLOT");
    if (previous && *previous) programs.push_back({"previous", {previous, "info", path}});

    // The points, from what vellum-plot says, for the memory budget.
    std::string said;
    TimeProgram(programs[0].second, &said);
    const size_t at = said.find("points=");
    const double points = at == std::string::npos ? 0.0 : std::atof(said.c_str() + at + 7);

    std::map<std::string, double> peaks;
    for (const auto& [name, args] : programs) peaks[name] = PeakMegabytes(args);

    // Each round starts one program later than the one before, so that each follows each of the
    // others as often: what ran just before changes what a program pays for its fresh memory.
    std::map<std::string, std::vector<ProgramTimes>> runs;
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < programs.size(); ++k) {
            const auto& [name, args] = programs[(round + k) % programs.size()];
            const ProgramTimes times = TimeProgram(args);
            if (times.wall >= 0) runs[name].push_back(times);
            if (name == "ours") state.SetIterationTime(times.wall >= 0 ? times.wall : 0.0);
        }
        ++round;
    }
    for (const auto& [name, list] : runs) {
        std::vector<double> wall, cpu;
        for (const ProgramTimes& t : list) {
            wall.push_back(t.wall * 1e3);
            cpu.push_back(t.cpu * 1e3);
        }
        state.counters[name + "_ms"] = Median(wall);
        state.counters[name + "_min_ms"] = *std::min_element(wall.begin(), wall.end());
        state.counters[name + "_max_ms"] = *std::max_element(wall.begin(), wall.end());
        state.counters[name + "_cpu_ms"] = Median(cpu);
        state.counters[name + "_peak_MB"] = peaks[name];
    }
    const double fileMB = static_cast<double>(fs::file_size(path)) / 1e6;
    state.counters["file_MB"] = fileMB;
    state.counters["points"] = points;
    state.counters["budget_MB"] = fileMB + 10 * points / 1e6;
    state.SetLabel(path);
}
BENCHMARK_CAPTURE(BM_WholeProcess, plt, "plt")->Arg(100)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_WholeProcess, dxf, "dxf")->Arg(20)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
