#pragma once
// The vellum-plot commands. Each takes the arguments after its name and returns the exit status;
// 2 is a usage error for every one of them (each command's usage text says the same).
#include <string>
#include <vector>

namespace vellum::cli {

using CommandArgsList = std::vector<std::string>;

// 0 every file read, 1 some file could not be read or is too large to plot.
int RunInfo(const CommandArgsList& args);
// 0 the drawing written out, 1 it could not be read.
int RunDump(const CommandArgsList& args);
// 0 all plotted, 1 some items skipped, 3 the channel or file could not be opened or written, the
// device failed, the wait limit was reached or the end commands were not delivered, 4 cancelled.
int RunPlot(const CommandArgsList& args);
// 0 the plotter answered, 1 nothing answered, 3 the device could not be opened or is no serial line.
int RunIdentify(const CommandArgsList& args);
// As RunPlot, and 3 also when the calibration frame cannot be written to plot it.
int RunCalibrate(const CommandArgsList& args);
int RunWatch(const CommandArgsList& args);
int RunHistory(const CommandArgsList& args);

} // namespace vellum::cli
