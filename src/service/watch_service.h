#pragma once
// The plot service: takes the drawings that arrive in a folder, in the order they arrived, one
// job at a time, each with its copies, claimed against the other stations sharing the folder;
// done files go into plotted/, those that cannot be plotted into failed/ with the reason beside.
// A job is journalled block by block, so one that a crash stopped is resumed at the block under
// way, by this station when it starts again or by another that finds this one dead. A line
// failure keeps the file and waits for the line; a cancel signal ends the plot as vellum-plot
// plot does and gives the file back to the queue. Every job is a line in the history.
#include "output/plot_job.h"
#include "service/arrival_watch.h"
#include "station/json_text.h"

#include <functional>
#include <string>
#include <vector>

namespace vellum {

// How a job of the service ended.
struct WatchJobResult {
    enum class Kind {
        kPlotted,
        kFailed,     // the drawing cannot be plotted: it goes into failed/
        kLineFailed, // the plotter or its line: the file waits for the line
        kCancelled,  // a cancel signal
    };
    Kind kind = Kind::kPlotted;
    std::string reason; // in the words of vellum-plot plot
    // Of a job that did not end: the items whose bytes all reached the plotter, and the one-based
    // block of the next item that may not have reached it wholly (0: that item from its start).
    size_t finished = 0;
    int stoppedBlock = 0;
    uint64_t bytes = 0;
};

// What the service plots with: the plot session of the settings it was started with.
class WatchPlotter {
public:
    virtual ~WatchPlotter() = default;
    // The items of copies of the whole drawing at path.
    virtual std::vector<PlotItem> WholeDrawing(const std::string& path, int copies) = 0;
    virtual WatchJobResult Plot(const std::vector<PlotItem>& items, PlotProgress& progress) = 0;
    // The settings that shape the stream, for the history.
    virtual JsonValue StreamSettings(const PlotItem& item) const = 0;
};

struct WatchOptions {
    std::string folder;
    std::string station;
    int copies = 1;
    ArrivalOptions arrival;
    double deadAfterSeconds = 30; // a station without locks whose heartbeat stands that long is dead
    double lineRetrySeconds = 5;
    std::string historyPath;
};

// Where the service's events go: one line each (standard output for vellum-plot watch).
using WatchEventSink = std::function<void(const std::string& line)>;

// Runs until a cancel signal (see output/cancel_signals.h); the exit status: 0 stopped by a
// signal, 3 the folder or the claim folder cannot be used (said on standard error).
int RunWatchService(const WatchOptions& options, WatchPlotter& plotter, const WatchEventSink& say);

} // namespace vellum
