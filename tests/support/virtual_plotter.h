#pragma once
// The virtual plotter (tools/virtualplotter, built beside the tests and benchmarks) as a child
// process: a plotter on a pseudo-terminal, or on the network with --tcp, that records what it
// receives into a scratch folder. Its figures are kept up to date while it runs, so a test can
// wait for bytes to arrive or for a hold instead of sleeping.
#include "child_process.h"
#include "read_all.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class VirtualPlotter {
public:
    // Starts it with its line options; the record and the figures go into folder.
    VirtualPlotter(const std::filesystem::path& folder, const std::vector<std::string>& lineOptions)
        : record(folder / "received"), stats(folder / "stats")
    {
        std::vector<std::string> args = {ProgramBeside("virtualplotter"),
                                         "--record",
                                         record.string(),
                                         "--stats",
                                         stats.string(),
                                         "--stats-every",
                                         "20"};
        args.insert(args.end(), lineOptions.begin(), lineOptions.end());
        child = std::make_unique<ChildProcess>(args, folder / "plotter.err", true);
        device = child->ReadLine(10000);
    }

    // Whether it gave a device for a sender to open: a pseudo-terminal or 127.0.0.1:PORT.
    bool Started() const { return device.rfind("/dev/", 0) == 0 || device.rfind("127.0.0.1:", 0) == 0; }

    // The next thing it tells about the line ("receiving", "held", "released", "vanished"); empty
    // when nothing comes within timeoutMs.
    std::string NextEvent(int timeoutMs) { return child->ReadLine(timeoutMs); }

    // Stops it; its exit status (0 when it wrote its record and figures).
    int Stop()
    {
        child->Signal(SIGTERM);
        return child->Wait();
    }
    // Everything it received; whole once it has stopped.
    std::string Received() const { return ReadAll(record); }

    // One of its figures ("received", "xoff", "held_seconds", "line_busy", ...); -1 before the
    // first figures are written or for a name it does not give.
    double Figure(const std::string& name) const
    {
        const std::string figures = " " + ReadAll(stats);
        const size_t at = figures.find(" " + name + "=");
        return at == std::string::npos ? -1 : std::atof(figures.c_str() + at + name.size() + 2);
    }
    // Waits until a figure reaches atLeast; false when it has not within timeoutMs.
    bool WaitForFigure(const std::string& name, double atLeast, int timeoutMs) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Figure(name) < atLeast) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string device;

private:
    std::filesystem::path record;
    std::filesystem::path stats;
    std::unique_ptr<ChildProcess> child;
};
