#pragma once
// The plot job: every entry of the plot list is loaded, turned and mirrored as it asks, cut into
// print blocks, and its chosen blocks are laid end to end along the paper (X) with each strip's
// lower edge at Y = 0. Two forms share it: to the plotter (progress, retries, cancelling) and
// into a plot file (no progress, no retries).
#include "model/plot_size.h"
#include "model/plotter_settings.h"
#include "model/polyline.h"
#include "output/channel.h"
#include "readers/drawing_loader.h"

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
    virtual bool SetFileIndex(int index) = 0;              // one-based number of the current file
    virtual bool SetFileName(const std::string& name) = 0; // without folder and extension
    virtual bool SetBlockCount(int count) = 0;
    virtual bool SetBlockIndex(int index) = 0;   // blocks of the file started
    virtual bool SetBlockNumber(int number) = 0; // one-based block number in the drawing
    virtual bool SetPointCount(int count) = 0;
    virtual bool SetPointIndex(int index) = 0; // also called before every retry
    // The plotter has taken nothing for heldMs while the job waits on it; called after every
    // attempt that it refused. ending: the job waits to deliver its end commands, which goes on
    // after a cancel. False gives up the wait.
    virtual bool PlotterHeld(uint64_t heldMs, bool ending) = 0;
    // Where the plot goes ("/dev/ttyUSB0", "192.168.1.40:9100"), once the channel is open.
    virtual void SetDestination(const std::string&) {}
    // The seconds the plot still takes, worked out from its pace so far (see PacedProgress).
    virtual void SetTimeLeft(int64_t) {}
};

// Progress that nobody watches and nobody cancels; a test that cancels at one step overrides it.
class NoProgress : public PlotProgress {
public:
    bool SetFileCount(int) override { return true; }
    bool SetFileIndex(int) override { return true; }
    bool SetFileName(const std::string&) override { return true; }
    bool SetBlockCount(int) override { return true; }
    bool SetBlockIndex(int) override { return true; }
    bool SetBlockNumber(int) override { return true; }
    bool SetPointCount(int) override { return true; }
    bool SetPointIndex(int) override { return true; }
    bool PlotterHeld(uint64_t, bool) override { return true; }
};

// Reads the drawing of an entry; false when it cannot, or the file was not read whole.
using DrawingLoader = std::function<DrawingRead(const std::string& path, CPolylineArray& drawing)>;
// Called for each entry plotted to its last block once its bytes have reached the plotter as far
// as the channel can tell, at the end of the job (the plot list drops it).
using ItemFinished = std::function<void(const PlotItem& item)>;

enum class PlotOutcome {
    kDone,          // every entry went through (some may have been skipped)
    kCancelled,     // a progress operation answered false
    kGaveUp,        // the progress gave up waiting on a plotter that held the line
    kOpenFailed,    // the channel or the file could not be opened
    kInitFailed,    // the plotter did not take the initialisation command
    kChannelFailed, // the device went away or broke in mid-job; nothing more was sent
    kWriteFailed,   // the plot file could not be written completely; the old one, if any, stands
};

// How the end commands (pen up at the largest x sent, the end command, the drained queue) fared.
enum class EndOutcome {
    kNotSent,   // the job never began, or its channel failed
    kDelivered, // the plotter took all of them
    kAbandoned, // the progress gave up waiting for the plotter to take them
    kFailed,    // the channel failed while they went out
};

// Why an entry was passed over; error is the system's reason when the file could not be opened,
// size the limit a drawing too large to plot passes.
struct SkipReason {
    enum Why {
        kUnreadable,
        kEmpty,
        kNoBlock,
        kChanged,  // the file changed while it was read
        kCutShort, // a DXF that ends inside a section
        kTooLarge, // more than a plotter takes (size)
    };
    Why why = kUnreadable;
    int error = 0;
    SizeRefusal size;
    ReadRefusal refused; // kUnreadable: why the reader gave the file up, if it did
};

struct PlotJobResult {
    PlotOutcome outcome = PlotOutcome::kDone;
    // Entries left on the list because their drawing failed to load, was empty or has no block,
    // and why, in the same order.
    std::vector<size_t> skipped;
    std::vector<SkipReason> skipReasons;
    size_t finished = 0;
    EndOutcome end = EndOutcome::kNotSent;
    // Which device or file failed, and why (open, channel and write failures).
    ChannelFailure failure;
    // Where a job that did not finish is to start again: the entry's path and the one-based
    // number of the first block whose bytes may not all have reached the plotter (0 when it
    // stopped between entries, every block before having arrived).
    std::string stoppedPath;
    int stoppedBlock = 0;
    // After a cancel or a give-up: whether the line could count what it still queued, and how
    // many bytes of plot data were dropped from it. Where it could not, the plotter may still
    // draw all it had received.
    bool lineQueueKnown = false;
    size_t lineQueueDropped = 0;
};

// To the port of the settings through plotter (opened and closed here). Once the job has begun,
// the end sequence (pen up at the largest x sent, end command, drain, close) runs after the last
// entry, a cancel or a give-up, waiting as long as the plotter holds the line and the progress
// goes on; after a cancel or a give-up the plot data still queued is dropped first. A channel
// that fails ends the job at once, and nothing more is sent. A list on which every entry is
// passed over opens no channel and sends nothing.

PlotJobResult PlotToDevice(const PlotterSettings& settings, const std::vector<PlotItem>& items, CPlotter& plotter,
                           PlotProgress& progress, const DrawingLoader& load, const ItemFinished& finished);

// Why PlotToFile refuses a path that names one of the drawings.
constexpr const char* kPlotFileIsADrawing = "it is one of the drawings to plot";

// Into the plot file at path. Finished entries are reported only once the file is in place. A
// path that names one of the drawings is refused, and a list with nothing to plot writes no
// file, and a plot file another run is writing is refused. With progress, SetBlockNumber before
// every block may cancel (the old file stays), and PlotterHeld is asked while a FIFO or device
// written into takes nothing; without, a FIFO nobody reads is refused at once.
PlotJobResult PlotToFile(const PlotterSettings& settings, const std::string& path, const std::vector<PlotItem>& items,
                         CPlotter& plotter, const DrawingLoader& load, const ItemFinished& finished,
                         PlotProgress* progress = nullptr);

} // namespace vellum
