#pragma once
// A program run as a child process, with its standard output on a pipe (when asked) and its
// standard error in a file. Killed and reaped when the object goes, if it has not been waited for.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

// An executable built into the folder of the running one (all of this project's programs are).
inline std::string ProgramBeside(const std::string& name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& errFile, bool pipeOut)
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
    ~ChildProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Wait();
        }
        if (outFd >= 0) ::close(outFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next whole line of its standard output, without the line end; empty when none is
    // complete within timeoutMs (0: only what has already arrived). A part line is kept for later.
    std::string ReadLine(int timeoutMs)
    {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t newline = pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{outFd, POLLIN, 0};
            char chunk[256];
            const ssize_t n = outFd >= 0 && ::poll(&p, 1, std::max(0, int(left.count()))) == 1
                                  ? ::read(outFd, chunk, sizeof chunk)
                                  : 0;
            if (n <= 0) return std::string();
            pending.append(chunk, size_t(n));
        }
    }
    void Signal(int sig) { ::kill(pid, sig); }
    pid_t Pid() const { return pid; }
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
    std::string pending;
};
