#pragma once
// One drawing read in a fresh child process, as a program that starts, reads one file and ends:
// its wall and CPU time (every page touched for the first time) and the growth of its resident set from before the read to its high-water mark.
#include "readers/read_context.h"
#include "readers/read_limits.h"

#include <string>

namespace benchgen {

struct FreshLoad {
    bool ran = false;  // the child reported back
    bool read = false; // the reader's result
    vellum::ReadRefusal refusal;
    double peakBytes = 0.0;
    double points = 0.0;
    double polylines = 0.0;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
};

FreshLoad LoadInChild(const std::string& path, ReadContext context);

} // namespace benchgen
