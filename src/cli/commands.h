#pragma once
// The vellum-plot commands. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 some file could not be read, 2 a usage error.
#include <string>
#include <vector>

namespace vellum::cli {

using CommandArgsList = std::vector<std::string>;

int RunInfo(const CommandArgsList& args);
int RunDump(const CommandArgsList& args);
int RunPlot(const CommandArgsList& args);
int RunIdentify(const CommandArgsList& args);
int RunCalibrate(const CommandArgsList& args);
int RunWatch(const CommandArgsList& args);
int RunHistory(const CommandArgsList& args);

} // namespace vellum::cli
