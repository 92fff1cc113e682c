#pragma once
// The channels' debug trace: silent unless the environment variable VELLUM_DEBUG is set, then
// written to standard error. Tests may capture it instead.
#include <functional>
#include <string>

namespace vellum {

// printf-style; the texts carry their own line ends.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends every trace text to sink (whether or not VELLUM_DEBUG is set); an empty sink restores the default.
void SetDebugTraceSink(std::function<void(const std::string&)> sink);

} // namespace vellum
