#pragma once
// Running vellum-plot and the virtual plotter as child processes for the plot command's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace plottest {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/plot/" + name; }
inline std::string Program(const std::string& name) { return std::string(VELLUM_BIN_DIR) + "/" + name; }

// A child with its standard output on a pipe (when asked) and its standard error in a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& errFile, bool pipeOut)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int out[2] = {-1, -1};
        if (pipeOut && ::pipe(out) == 0) {
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            posix_spawn_file_actions_addclose(&actions, out[1]);
        }
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (out[1] >= 0) ::close(out[1]);
        outFd = out[0];
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Wait();
        }
        if (outFd >= 0) ::close(outFd);
    }

    // One line of its standard output, waiting at most timeoutMs.
    std::string ReadLine(int timeoutMs)
    {
        std::string line;
        char c;
        while (true) {
            pollfd p{outFd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1 || ::read(outFd, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    void Signal(int sig) { ::kill(pid, sig); }
    // The exit status, -1 when it did not exit normally.
    int Wait()
    {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid = -1;
    int outFd = -1;
};

// What a plotter received from a device plot cancelled part way: whole commands of the plot
// (a prefix of full, which holds at least all of it), then the pen lifted at the largest x sent,
// then the end command.
inline void ExpectCancelledPlot(const std::string& received, const std::string& full)
{
    const std::string end = ";PU;PG;";
    ASSERT_GT(received.size(), end.size());
    ASSERT_EQ(received.substr(received.size() - end.size()), end);
    const std::string beforeEnd = received.substr(0, received.size() - end.size() + 1);
    const size_t closing = beforeEnd.rfind("PU");
    ASSERT_NE(closing, std::string::npos);
    const std::string sent = beforeEnd.substr(0, closing);
    EXPECT_LT(sent.size(), full.size());
    EXPECT_EQ(full.compare(0, sent.size(), sent), 0) << "not a prefix of the plot";
    EXPECT_EQ(sent.back(), ';');
    long maxX = 0;
    for (size_t at = sent.find("P"); at != std::string::npos; at = sent.find("P", at + 1))
        if (sent[at + 1] == 'U' || sent[at + 1] == 'D') maxX = std::max(maxX, std::atol(sent.c_str() + at + 2));
    EXPECT_EQ(beforeEnd.substr(closing), "PU" + std::to_string(maxX) + ",0;");
}

// A scratch folder that also serves as HOME, so no real user settings take part.
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / (std::string("vellum_plot_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("HOME", dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Run {
        int status = -1;
        std::string err;
    };
    Run VellumPlot(std::vector<std::string> args)
    {
        args.insert(args.begin(), {Program("vellum-plot"), "plot"});
        Child child(args, dir / "plot.err", false);
        Run run;
        run.status = child.Wait();
        run.err = ReadAll(dir / "plot.err");
        return run;
    }

    fs::path dir;
};

} // namespace plottest
