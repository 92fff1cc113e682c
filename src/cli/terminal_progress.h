#pragma once
// vellum-plot's progress: files, blocks and points on one line of standard error, redrawn in
// place. A cancel signal (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) makes every operation answer false;
// while the end commands wait, only a second one gives up.
#include "output/plot_job.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vellum::cli {

class TerminalProgress final : public PlotProgress {
public:
    bool SetFileCount(int n) override { return Set(fileCount, n) && SetFileIndex(0); }
    bool SetFileIndex(int i) override { return Set(file, i); }
    bool SetFileName(const std::string& n) override;
    bool SetBlockCount(int n) override { return Set(blockCount, n) && SetBlockIndex(0); }
    bool SetBlockIndex(int i) override { return Set(block, i); }
    bool SetBlockNumber(int) override;
    bool SetPointCount(int n) override { return Set(pointCount, n) && SetPointIndex(0); }
    bool SetPointIndex(int i) override { return Set(point, i); }

    void SetDestination(const std::string& where) override;
    void SetTimeLeft(int64_t seconds) override;

    // A plotter that holds the line for more than two seconds is shown with the seconds it has held.
    bool PlotterHeld(uint64_t heldMs, bool ending) override;

    // Ends the line, if one was drawn.
    void End();

private:
    static constexpr uint64_t kShowHoldMs = 2000;

    bool Set(int& field, int value);

    std::string name;
    std::string left; // the time left, once it is known
    int fileCount = 0, file = 0, blockCount = 0, block = 0, pointCount = 0, point = 0;
    std::chrono::steady_clock::time_point lastDrawn;
    bool drawn = false;
    uint64_t shownHeldSeconds = 0;
};

} // namespace vellum::cli
