// vellum-plot: the plot job and its helpers without a window, for scripts and unattended use.
#include "cli/commands.h"

#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
    const char* name;
    int (*run)(const vellum::cli::CommandArgsList& args);
    const char* summary;
};

// Both the usage text and the dispatch in main walk this table, so a row here is all it takes to
// list a command and make it callable.
const Command kCommands[] = {
    {"info", vellum::cli::RunInfo, "block counts and sizes of drawings, as the plot list shows them"},
    {"dump", vellum::cli::RunDump, "the polylines of a drawing, one line each"},
    {"plot", vellum::cli::RunPlot, "plot drawings into a plot file or to the plotter"},
    {"identify", vellum::cli::RunIdentify, "ask the plotter on a serial line who it is"},
    {"calibrate", vellum::cli::RunCalibrate, "plot a frame to measure for the compensating factors"},
    {"watch", vellum::cli::RunWatch, "plot the drawings that arrive in a folder, until stopped"},
    {"history", vellum::cli::RunHistory, "the plots of the history, one row each"},
};

void PrintUsage(FILE* out)
{
    std::fputs("Usage: vellum-plot COMMAND [OPTIONS] [FILE...]\n"
               "  or:  vellum-plot --help | --version\n\nCommands:\n",
               out);
    // Nine columns fit calibrate, the longest name; a longer one would push its summary out of
    // line.
    for (const Command& c : kCommands) std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
    std::fputs("\n'vellum-plot COMMAND --help' describes a command and its options.\n", out);
}

} // namespace

int main(int argc, char** argv)
{
    // wxBase only: the per-user store and file names.
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fputs("vellum-plot: cannot initialise the toolkit\n", stderr);
        return 1;
    }
    // This has to come before argv[1] is compared: without arguments argv[1] is a null pointer,
    // which strcmp must not get.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // The version is joined to the name at compile time, so VELLUM_VERSION must be a string
        // literal.
        std::puts("vellum-plot " VELLUM_VERSION);
        return 0;
    }
    for (const Command& c : kCommands) {
        // The command gets what follows its own name: "plot a.plt --flow none" passes three
        // arguments. With argc at least 2 here, a bare command gives an empty list.
        if (std::strcmp(argv[1], c.name) == 0) return c.run(vellum::cli::CommandArgsList(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "vellum-plot: unknown command %s\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
