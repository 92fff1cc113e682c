#pragma once
// The plot job: every entry of the plot list is loaded, turned and mirrored as it asks, cut into
// print blocks, and its chosen blocks are laid end to end along the paper (X) with each strip's
// lower edge at Y = 0. Two forms share it: to the plotter (progress, retries, cancelling) and
// into a plot file (no progress, no retries).
#include "model/plotter_settings.h"
#include "model/polyline.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPlotter;

// One plot-list entry: the drawing's path, its zero-based block range and its turns.
struct PlotItem {
    std::string path;
    int firstBlock = 0;
    int lastBlock = 0;
    bool rotate = false;
    bool mirror = false;
};

namespace vellum {

// What a plot to the plotter reports while it runs. Every operation answers false once the
// operator has cancelled; the job then ends through its end sequence.
class PlotProgress {
public:
    virtual ~PlotProgress() = default;
    virtual bool SetFileCount(int count) = 0;
    virtual bool SetFileIndex(int index) = 0;           // one-based number of the current file
    virtual bool SetFileName(const std::string& name) = 0; // without folder and extension
    virtual bool SetBlockCount(int count) = 0;
    virtual bool SetBlockIndex(int index) = 0;          // blocks of the file started
    virtual bool SetBlockNumber(int number) = 0;        // one-based block number in the drawing
    virtual bool SetPointCount(int count) = 0;
    virtual bool SetPointIndex(int index) = 0;          // also called before every retry
};

// Progress that nobody watches and nobody cancels.
class NoProgress final : public PlotProgress {
public:
    bool SetFileCount(int) override { return true; }
    bool SetFileIndex(int) override { return true; }
    bool SetFileName(const std::string&) override { return true; }
    bool SetBlockCount(int) override { return true; }
    bool SetBlockIndex(int) override { return true; }
    bool SetBlockNumber(int) override { return true; }
    bool SetPointCount(int) override { return true; }
    bool SetPointIndex(int) override { return true; }
};

// Reads the drawing of an entry; false when it cannot.
using DrawingLoader = std::function<bool(const std::string& path, CPolylineArray& drawing)>;
// Called for each entry plotted to its last block (the plot list drops it).
using ItemFinished = std::function<void(const PlotItem& item)>;

enum class PlotOutcome {
    kDone,        // every entry went through (some may have been skipped)
    kCancelled,   // a progress operation answered false
    kOpenFailed,  // the channel or the file could not be opened
    kInitFailed,  // the plotter did not take the initialisation command
    kWriteFailed, // the plot file could not be written completely; the old one, if any, stands
};

struct PlotJobResult {
    PlotOutcome outcome = PlotOutcome::kDone;
    // Entries left on the list because their drawing failed to load, was empty or has no block.
    std::vector<size_t> skipped;
    size_t finished = 0;
};

// To the port of the settings through plotter (opened and closed here). The end sequence (pen up
// at the largest x sent, end command, close) runs in every case once the job has begun; each of
// its commands waits at most kEndCommandWaitMs for an open channel to take it.
constexpr uint32_t kEndCommandWaitMs = 5000;

PlotJobResult PlotToDevice(const PlotterSettings& settings, const std::vector<PlotItem>& items,
                           CPlotter& plotter, PlotProgress& progress, const DrawingLoader& load,
                           const ItemFinished& finished);

// Into the plot file at path. Finished entries are reported only once the file is in place.
PlotJobResult PlotToFile(const PlotterSettings& settings, const std::string& path,
                         const std::vector<PlotItem>& items, CPlotter& plotter, const DrawingLoader& load,
                         const ItemFinished& finished);

} // namespace vellum
