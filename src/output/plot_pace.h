#pragma once
// How long a plot still takes, worked out from how far it has come and how long that took, so the
// plotter's own pace counts. How far: the share of the files done, of the current file the share
// of its blocks done, of the current block the share of its points sent.
#include "output/clock.h"
#include "output/plot_job.h"

#include <cstdint>
#include <string>

namespace vellum {

// Passes every report on to the progress it wraps and, once kSettleMs have passed, tells it the
// seconds left whenever they change.
class PacedProgress final : public PlotProgress {
public:
    PacedProgress(PlotProgress& shown, Clock& clock);

    bool SetFileCount(int count) override;
    bool SetFileIndex(int index) override;
    bool SetFileName(const std::string& name) override { return inner.SetFileName(name); }
    bool SetBlockCount(int count) override;
    bool SetBlockIndex(int index) override;
    bool SetBlockNumber(int number) override { return inner.SetBlockNumber(number); }
    bool SetPointCount(int count) override;
    bool SetPointIndex(int index) override;
    bool PlotterHeld(uint64_t heldMs, bool ending) override { return inner.PlotterHeld(heldMs, ending); }
    void SetDestination(const std::string& where) override { inner.SetDestination(where); }

    // The share of the plot done, 0 to 1.
    double Done() const;

    // Too early to tell before this: the first blocks say little about the pace.
    static constexpr uint64_t kSettleMs = 5000;

private:
    void Tell();

    PlotProgress& inner;
    Clock& clock;
    uint64_t startMs = 0;
    int files = 0, file = 0, blocks = 0, block = 0, points = 0, point = 0;
    int64_t toldSeconds = -1;
};

// Seconds as "M:SS" or "H:MM:SS".
std::string DurationText(int64_t seconds);

} // namespace vellum
