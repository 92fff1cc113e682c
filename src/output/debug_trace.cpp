/*
 * Formats trace texts and passes them to one sink held for the whole process, or to standard
 * error.
 */
#include "output/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vellum {
namespace {

std::function<void(const std::string&)>& Sink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

void DebugTrace(const char* format, ...)
{
    const bool toStderr = std::getenv("VELLUM_DEBUG") != nullptr;
    if (!Sink() && !toStderr) return;
    // A text longer than 511 characters is cut there and loses its line end.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (Sink())
        Sink()(buffer);
    else
        std::fputs(buffer, stderr);
}

void SetDebugTraceSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

} // namespace vellum
