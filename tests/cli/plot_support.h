#pragma once
// Running vellum-plot as a child process for the plot command's tests.
#include "support/child_process.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace plottest {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/plot/" + name; }

// A scratch folder that also serves as HOME, so no real user settings take part.
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        ::setenv("HOME", dir.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME"); // the history of plots goes under HOME too
    }

    struct Run {
        int status = -1;
        std::string err;
    };
    Run VellumPlot(std::vector<std::string> args)
    {
        args.insert(args.begin(), {ProgramBeside("vellum-plot"), "plot"});
        ChildProcess child(args, dir / "plot.err", false);
        Run run;
        run.status = child.Wait();
        run.err = ReadAll(dir / "plot.err");
        return run;
    }

    ScratchDir scratch;
    const fs::path dir = scratch.Path();
};

} // namespace plottest
