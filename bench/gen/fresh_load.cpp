/*
 * Measures one drawing load in a forked child and hands the figures back through a pipe as the raw
 * bytes of a Report. The child sets its memory and time baselines, reads the drawing, takes the
 * final figures and leaves. The parent blocks on the pipe, reaps the child and copies the Report
 * into a FreshLoad only if a whole one arrived.
 */
#include "gen/fresh_load.h"

#include "model/polyline.h"
#include "readers/drawing_loader.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchgen {

namespace {

// The colon in the key keeps a field from matching a longer name that starts the same way. atol
// skips the blanks after it and stops before the unit; -1 means no such line.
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

// What the child writes back through its pipe.
struct Report {
    // This crosses the process boundary as bytes, so it must hold plain values: a pointer into the
    // child's memory would mean nothing to the parent.
    bool read;
    vellum::ReadRefusal refusal;
    double peakBytes, points, polylines, seconds, cpuSeconds;
};

} // namespace

FreshLoad LoadInChild(const std::string& path, ReadContext context)
{
    FreshLoad result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Memory inherited from what ran before goes back to the system, then the high-water
        // mark starts from here.
        malloc_trim(0);
        // The temporary stream is flushed and closed at the end of this statement, before the
        // baseline below is taken.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKilobytes("VmRSS");
        Report report{};
        context.refusal = &report.refusal;
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        CPolylineArray drawing;
        report.read = static_cast<bool>(vellum::ReadDrawing(path, context, drawing));
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        report.cpuSeconds = CpuSeconds() - cpuBefore;
        // The status figures are in kB: a mark of 50000 over a baseline of 10000 gives 40,960,000
        // bytes.
        report.peakBytes = static_cast<double>(StatusKilobytes("VmHWM") - before) * 1024.0;
        for (const CPolyline& line : drawing.Polylines()) report.points += line.GetCount();
        report.polylines = drawing.GetCount();
        const ssize_t ignored = write(fds[1], &report, sizeof report);
        (void)ignored;
        // _exit skips exit handlers and leaves alone the stdio buffers copied from the parent,
        // which would otherwise be written out twice.
        _exit(0);
    }
    // While the parent held its own write end open, a child that died without reporting would
    // leave the read below waiting forever.
    close(fds[1]);
    Report report{};
    result.ran = read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (!result.ran) return result;
    result.read = report.read;
    result.refusal = report.refusal;
    result.peakBytes = report.peakBytes;
    result.points = report.points;
    result.polylines = report.polylines;
    result.seconds = report.seconds;
    result.cpuSeconds = report.cpuSeconds;
    return result;
}

} // namespace benchgen
