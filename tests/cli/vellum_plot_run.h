#pragma once
// Runs vellum-plot through the shell from a home folder of its own, so only what a test put
// there (settings, drawings) takes part, and collects what it printed and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct VellumPlotOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs in home with HOME set to it; standard error goes through home/stderr.txt.
inline VellumPlotOutcome RunVellumPlotIn(const std::filesystem::path& home, const std::vector<std::string>& args)
{
    const std::filesystem::path errFile = home / "stderr.txt";
    std::string cmd = "cd " + ShellQuote(home.string()) + " && HOME=" + ShellQuote(home.string()) + " " +
                      ShellQuote(std::string(VELLUM_BIN_DIR) + "/vellum-plot");
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>" + ShellQuote(errFile.string());
    VellumPlotOutcome run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream err;
    err << std::ifstream(errFile).rdbuf();
    run.err = err.str();
    return run;
}
