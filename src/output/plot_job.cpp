#include "output/plot_job.h"

#include "model/block_cutter.h"
#include "model/block_layout.h"
#include "model/orientation.h"
#include "model/units.h"
#include "output/plotter.h"
#include "output/travel_order.h"
#include "readers/file_buffer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vellum {
namespace {

// Cuts the blocks of one drawing and moves them into paper position.
class BlockPlacer {
public:
    BlockPlacer(const CPolylineArray& drawing, int32_t length, int32_t width, int perStrip)
        : cutter(drawing, length, width, perStrip), blockLength(length), blockWidth(width), blocksPerStrip(perStrip)
    {}

    // Block k of an entry whose first block is firstBlock and that starts at paperOffset: its
    // left edge lands at paperOffset + (k - firstBlock) block lengths, its strip's lower edge at 0.
    // Returns the bounds of the placed block.
    UnitRect Place(int k, int firstBlock, int32_t paperOffset, CPolylineArray& block) const
    {
        cutter.ExtractBlock(k, block);
        const int strip = k < 0 ? 0 : k / blocksPerStrip;
        const int64_t dx = static_cast<int64_t>(paperOffset) +
                           (static_cast<int64_t>(strip) * blocksPerStrip - firstBlock) * blockLength;
        const int64_t dy = -static_cast<int64_t>(strip) * blockWidth;
        // A saturating move keeps the order of coordinates, so it carries the bounds along exactly
        // and saves a pass over the points; an empty polyline counts the origin, unmoved.
        const UnitRect before = block.Bounds();
        const int32_t mx = SaturateToUnit(dx), my = SaturateToUnit(dy);
        block.Translate(mx, my);
        const auto& polylines = block.Polylines();
        if (polylines.empty() ||
            std::any_of(polylines.begin(), polylines.end(), [](const CPolyline& pl) { return pl.GetCount() == 0; }))
            return block.Bounds();
        const auto moved = [](int32_t v, int32_t by) { return SaturateToUnit(int64_t{v} + by); };
        return UnitRect{moved(before.minX, mx), moved(before.minY, my), moved(before.maxX, mx), moved(before.maxY, my)};
    }

private:
    BlockCutter cutter;
    int32_t blockLength;
    int32_t blockWidth;
    int blocksPerStrip;
};

// Loads, turns, mirrors and normalises the entry's drawing; false, with the reason, when it has
// nothing to plot (not loaded, empty, too small to count a block, or too large for a plotter,
// alone or after paperOffset units of the entries before it).
bool PrepareDrawing(const PlotItem& item, const DrawingLoader& load, const PlotterSettings& settings,
                    int32_t paperOffset, CPolylineArray& drawing, int32_t blockLength, int32_t blockWidth,
                    int& blocksPerStrip, SkipReason& reason)
{
    const DrawingRead read = load(item.path, drawing);
    if (!read) {
        drawing.Clear();
        // The system's reason when the file itself cannot be opened; else it is no drawing we read.
        if (read.status == DrawingRead::kChanged)
            reason = SkipReason{SkipReason::kChanged, 0, {}, {}};
        else if (read.status == DrawingRead::kCutShort)
            reason = SkipReason{SkipReason::kCutShort, 0, {}, {}};
        else
            reason = SkipReason{SkipReason::kUnreadable, OpenError(item.path), {}, read.refusal};
        return false;
    }
    if (drawing.GetCount() == 0) {
        reason = SkipReason{SkipReason::kEmpty, 0, {}, {}};
        return false;
    }
    Orient(drawing, Orientation{item.rotate, item.mirror});
    // Refused before any of it is sent: its points would pile up at the largest coordinate.
    SizeRefusal refusal = CheckPlotSize(drawing, settings);
    if (!refusal) refusal = CheckPaperLeft(paperOffset, int64_t{item.lastBlock} - item.firstBlock + 1, settings);
    if (refusal) {
        drawing.Clear();
        reason = SkipReason{SkipReason::kTooLarge, 0, refusal, {}};
        return false;
    }
    const BlockLayout layout = LayOutBlocks(drawing, blockLength, blockWidth);
    blocksPerStrip = layout.blocksPerStrip;
    if (layout.blocks <= 0) {
        drawing.Clear();
        reason = SkipReason{SkipReason::kNoBlock, 0, {}, {}};
        return false;
    }
    return true;
}

int32_t NextPaperOffset(int32_t paperOffset, const PlotItem& item, int32_t blockLength)
{
    return SaturateToUnit(static_cast<int64_t>(paperOffset) +
                          (static_cast<int64_t>(item.lastBlock) - item.firstBlock + 1) * blockLength);
}

// The file form's frame of a block as lines among the block's own, for an order that moves them.
void AddFileFrame(CPolylineArray& block, const UnitRect& b, bool leftEdge)
{
    if (leftEdge) block.AddPoints({{b.minX, b.minY}, {b.minX, b.maxY}});
    block.AddPoints({{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}});
}

// What a line that cannot count its queue may hold: a pseudo-terminal's buffer.
constexpr uint64_t kUnknownLineHoldBytes = 64 * 1024;

// The longest the end sequence waits before it asks the progress whether to go on.
constexpr uint32_t kDrainStepMs = 100;

std::string DisplayName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Whether path, once its links are followed, is the file of one of the entries.
bool NamesADrawing(const std::string& path, const std::vector<PlotItem>& items)
{
    for (const PlotItem& item : items) {
        std::error_code error;
        if (std::filesystem::equivalent(path, item.path, error) && !error) return true;
    }
    return false;
}

int CountPoints(const CPolylineArray& block)
{
    int64_t n = 0;
    for (const CPolyline& pl : block.Polylines()) n += pl.GetCount();
    return static_cast<int>(std::min<int64_t>(n, INT32_MAX));
}

// Why a run over the list stopped.
enum class Stop {
    kDone,
    kCancelled,
    kGaveUp,
    kFailed
};

// What the placed blocks of a job go to: the plotter or a plot file. Each step answers whether
// the run goes on.
class BlockReceiver {
public:
    virtual ~BlockReceiver() = default;
    // Before entry j is looked at, in turn, whether it has something to plot or not.
    virtual Stop BeginEntry(size_t j, const PlotItem& item) = 0;
    // Entry j was passed over (its reason is in the result already).
    virtual Stop PassedOver(size_t j) = 0;
    // Entry j was loaded and has blocks to plot.
    virtual Stop EntryReady(const PlotItem& item) = 0;
    virtual Stop BeginBlock(size_t j, int k) = 0;
    // Block k of the entry, in its place on the paper, with its bounds; first: the entry's first.
    virtual Stop TakeBlock(CPolylineArray& block, const UnitRect& bounds, bool first) = 0;
    // Every block of entry j went out.
    virtual void EntryDone(size_t j) = 0;
};

// The one loop over the entries and their blocks that both forms share: each entry loaded,
// passed over or cut, and its chosen blocks laid along the paper and handed to the receiver.
class BlockLoop {
public:
    BlockLoop(const PlotterSettings& s, const std::vector<PlotItem>& list, const DrawingLoader& loader,
              PlotJobResult& r)
        : settings(s), items(list), load(loader), result(r), blockLength(BlockLengthUnits(s)),
          blockWidth(BlockWidthUnits(s))
    {}

    // Loads the entries up to the first one with something to plot, recording those passed over;
    // false when none has, so the job need not open its channel at all.
    bool PrepareFirst()
    {
        for (firstPlottable = 0; firstPlottable < items.size(); ++firstPlottable) {
            SkipReason reason;
            if (PrepareDrawing(items[firstPlottable], load, settings, paperOffset, drawing, blockLength, blockWidth,
                               firstBlocksPerStrip, reason))
                return true;
            result.skipped.push_back(firstPlottable);
            result.skipReasons.push_back(reason);
        }
        return false;
    }

    Stop Run(BlockReceiver& receiver)
    {
        for (size_t j = 0; j < items.size(); ++j) {
            const PlotItem& item = items[j];
            Stop stop = receiver.BeginEntry(j, item);
            if (stop != Stop::kDone) return stop;
            int blocksPerStrip = firstBlocksPerStrip;
            SkipReason reason;
            // The entries before the first one to plot were looked at already, and it was loaded.
            const bool plottable = j > firstPlottable ? PrepareDrawing(item, load, settings, paperOffset, drawing,
                                                                       blockLength, blockWidth, blocksPerStrip, reason)
                                                      : j == firstPlottable;
            if (!plottable) {
                if (j > firstPlottable) {
                    result.skipped.push_back(j);
                    result.skipReasons.push_back(reason);
                }
                stop = receiver.PassedOver(j);
                if (stop != Stop::kDone) return stop;
                continue;
            }
            stop = receiver.EntryReady(item);
            if (stop != Stop::kDone) return stop;
            const BlockPlacer placer(drawing, blockLength, blockWidth, blocksPerStrip);
            for (int k = item.firstBlock; k <= item.lastBlock; ++k) {
                stop = receiver.BeginBlock(j, k);
                if (stop != Stop::kDone) return stop;
                const UnitRect bounds = placer.Place(k, item.firstBlock, paperOffset, block);
                stop = receiver.TakeBlock(block, bounds, k == item.firstBlock);
                block.Clear();
                if (stop != Stop::kDone) return stop;
            }
            drawing.Clear();
            paperOffset = NextPaperOffset(paperOffset, item, blockLength);
            receiver.EntryDone(j);
        }
        return Stop::kDone;
    }

private:
    const PlotterSettings& settings;
    const std::vector<PlotItem>& items;
    const DrawingLoader& load;
    PlotJobResult& result;
    const int32_t blockLength;
    const int32_t blockWidth;
    int32_t paperOffset = 0;
    CPolylineArray drawing;
    CPolylineArray block;
    size_t firstPlottable = 0;
    int firstBlocksPerStrip = 0;
};

// To the plotter: progress at every step, each point retried while the plotter holds, and a
// record of the bytes before and after every block, so a stop can tell which it may lack.
class DeviceReceiver final : public BlockReceiver {
public:
    DeviceReceiver(const PlotterSettings& s, CPlotter& p, PlotProgress& pr, PlotJobResult& r)
        : settings(s), plotter(p), progress(pr), result(r)
    {}

    Stop BeginEntry(size_t j, const PlotItem& item) override
    {
        result.stoppedPath = item.path;
        result.stoppedBlock = 0;
        fileNumber = static_cast<int>(j + 1);
        if (!progress.SetFileName(DisplayName(item.path)) || !progress.SetFileIndex(fileNumber) ||
            !progress.SetBlockCount(item.lastBlock - item.firstBlock + 1))
            return Stop::kCancelled;
        return Stop::kDone;
    }

    Stop PassedOver(size_t) override { return progress.SetFileIndex(fileNumber) ? Stop::kDone : Stop::kCancelled; }
    Stop EntryReady(const PlotItem& item) override
    {
        firstBlock = item.firstBlock;
        return Stop::kDone;
    }

    Stop BeginBlock(size_t j, int k) override
    {
        result.stoppedBlock = k + 1;
        if (!progress.SetBlockNumber(k + 1) || !progress.SetBlockIndex(k - firstBlock + 1)) return Stop::kCancelled;
        sent.push_back(SentBlock{j, k + 1, plotter.BytesHanded(), kStillSending});
        return Stop::kDone;
    }

    Stop TakeBlock(CPolylineArray& block, const UnitRect& b, bool first) override
    {
        const Stop stop = SendBlock(block, b, first);
        if (stop == Stop::kDone) sent.back().end = plotter.BytesHanded();
        return stop;
    }

    void EntryDone(size_t j) override { handedItems.push_back(j); }

    // After the end of the job: the entries whose bytes all reached the plotter are finished, and
    // the first block that may not have reached it wholly is where to start again. delivered: the
    // channel confirmed everything. A line that cannot tell what it still held is taken to hold a
    // block's worth, and no less than a pseudo-terminal can.
    void Settle(bool delivered, const std::vector<PlotItem>& items, const ItemFinished& finished)
    {
        const std::optional<size_t> inFlight = delivered ? std::optional<size_t>(0) : plotter.InFlight();
        uint64_t mayHold = inFlight.value_or(kUnknownLineHoldBytes);
        if (!inFlight)
            for (const SentBlock& b : sent)
                if (b.end != kStillSending) mayHold = std::max(mayHold, b.end - b.start);
        const uint64_t handed = plotter.BytesHanded();
        const uint64_t reached = handed - std::min(handed, mayHold);
        size_t restart = 0;
        while (restart < sent.size() && sent[restart].end <= reached) ++restart;
        const size_t restartItem = restart < sent.size() ? sent[restart].item : items.size();
        if (restart < sent.size()) {
            result.stoppedPath = items[restartItem].path;
            result.stoppedBlock = sent[restart].block;
        }
        for (const size_t j : handedItems) {
            if (j >= restartItem) break;
            ++result.finished;
            if (finished) finished(items[j]);
        }
    }

    int32_t MaxSentX() const { return maxSentX; }

private:
    Stop SendBlock(CPolylineArray& block, const UnitRect& b, bool first)
    {
        if (settings.showBlock) {
            // Built with AddPoint, so a corner equal to the one before it is dropped.
            if (first) {
                frame.Clear();
                frame.AddPoint(b.minX, b.minY);
                frame.AddPoint(b.minX, b.maxY);
                block.Add(frame);
            }
            frame.Clear();
            frame.AddPoint(b.minX, b.minY);
            frame.AddPoint(b.maxX, b.minY);
            frame.AddPoint(b.maxX, b.maxY);
            frame.AddPoint(b.minX, b.maxY);
            block.Add(frame);
        }
        orderer.Arrange(block);
        if (!progress.SetPointCount(CountPoints(block))) return Stop::kCancelled;
        int c = 0;
        for (const CPolyline& pl : block.Polylines()) {
            const auto& points = pl.Points();
            for (size_t i = 0; i < points.size(); ++i) {
                ++c;
                if (!progress.SetPointIndex(c)) return Stop::kCancelled;
                const PlotPoint p = points[i];
                // A command the channel does not take is tried again until it is taken, the job is
                // cancelled or the channel fails.
                while (!(i == 0 ? plotter.MoveTo(p.x, p.y) : plotter.DrawTo(p.x, p.y))) {
                    if (plotter.HasFailed()) return Stop::kFailed;
                    if (!progress.SetPointIndex(c)) return Stop::kCancelled;
                    if (!progress.PlotterHeld(plotter.HeldMs(), false)) return Stop::kGaveUp;
                }
                maxSentX = std::max(maxSentX, p.x);
            }
        }
        orderer.Passed(block);
        // An encoded block ends with its last list sent and the plotter back in absolute mode.
        while (!plotter.Flush()) {
            if (plotter.HasFailed()) return Stop::kFailed;
            if (!progress.SetPointIndex(c)) return Stop::kCancelled;
            if (!progress.PlotterHeld(plotter.HeldMs(), false)) return Stop::kGaveUp;
        }
        return Stop::kDone;
    }

    const PlotterSettings& settings;
    CPlotter& plotter;
    PlotProgress& progress;
    PlotJobResult& result;
    int fileNumber = 0;
    int firstBlock = 0;
    int32_t maxSentX = 0;
    BlockOrderer orderer{plotter.Order()};
    CPolyline frame;

    // Each block begun, by entry and one-based block number, with the bytes handed over before
    // it and by its end, so a stop can tell which blocks the plotter may lack.
    static constexpr uint64_t kStillSending = UINT64_MAX;
    struct SentBlock {
        size_t item;
        int block;
        uint64_t start;
        uint64_t end;
    };
    std::vector<SentBlock> sent;
    std::vector<size_t> handedItems; // entries whose every block went out
};

// Into a plot file: nothing is retried and the writer's answers are not looked at; a hold, a
// cancel or a failure is seen between blocks. With a progress, each block may cancel.
class FileReceiver final : public BlockReceiver {
public:
    FileReceiver(const PlotterSettings& s, CPlotter& p, PlotProgress* pr) : settings(s), plotter(p), progress(pr) {}

    // Set by the hold watcher, or by a block that the progress cancelled.
    bool cancelled = false;
    bool gaveUp = false;
    std::vector<size_t> done; // entries whose every block went out

    Stop BeginEntry(size_t, const PlotItem&) override { return Stop::kDone; }
    Stop PassedOver(size_t) override { return Stop::kDone; }
    Stop EntryReady(const PlotItem& item) override
    {
        if (progress) progress->SetFileName(DisplayName(item.path));
        return State();
    }

    Stop BeginBlock(size_t, int k) override
    {
        if (progress && !progress->SetBlockNumber(k + 1)) cancelled = true;
        return State();
    }

    Stop TakeBlock(CPolylineArray& block, const UnitRect& b, bool first) override
    {
        if (settings.showBlock && orderer.Reorders()) {
            AddFileFrame(block, b, first);
        } else if (settings.showBlock) {
            // The frame goes straight out, before the content, repeated corners included.
            if (first) {
                plotter.MoveTo(b.minX, b.minY);
                plotter.DrawTo(b.minX, b.maxY);
            }
            plotter.MoveTo(b.minX, b.minY);
            plotter.DrawTo(b.maxX, b.minY);
            plotter.DrawTo(b.maxX, b.maxY);
            plotter.DrawTo(b.minX, b.maxY);
        }
        orderer.Plot(block, plotter);
        plotter.Flush();
        return State();
    }

    void EntryDone(size_t j) override { done.push_back(j); }

    Stop State() const
    {
        return cancelled             ? Stop::kCancelled
               : gaveUp              ? Stop::kGaveUp
               : plotter.HasFailed() ? Stop::kFailed
                                     : Stop::kDone;
    }

private:
    const PlotterSettings& settings;
    CPlotter& plotter;
    PlotProgress* progress;
    BlockOrderer orderer{plotter.Order()};
};

// The pen lifted at the largest x sent and the end command, each waited for as long as the
// plotter holds the line and the progress lets it, then the queue drained to the plotter.
EndOutcome SendEndSequence(CPlotter& plotter, PlotProgress& progress, int32_t maxSentX)
{
    // An encoded stream goes back to absolute mode before the pen is lifted.
    while (!plotter.Flush()) {
        if (plotter.HasFailed()) return EndOutcome::kFailed;
        if (!progress.PlotterHeld(plotter.HeldMs(), true)) return EndOutcome::kAbandoned;
    }
    for (const std::string& command : {plotter.MoveCommand(maxSentX, 0), plotter.EndCommand()}) {
        while (!plotter.Send(command)) {
            if (plotter.HasFailed()) return EndOutcome::kFailed;
            if (!progress.PlotterHeld(plotter.HeldMs(), true)) return EndOutcome::kAbandoned;
        }
    }
    for (;;) {
        switch (plotter.Drain(kDrainStepMs)) {
        case ChannelAnswer::kTaken: return EndOutcome::kDelivered;
        case ChannelAnswer::kFailed: return EndOutcome::kFailed;
        case ChannelAnswer::kNotReady: break;
        }
        if (!progress.PlotterHeld(plotter.HeldMs(), true)) return EndOutcome::kAbandoned;
    }
}

} // namespace

PlotJobResult PlotToDevice(const PlotterSettings& settings, const std::vector<PlotItem>& items, CPlotter& plotter,
                           PlotProgress& progress, const DrawingLoader& load, const ItemFinished& finished)
{
    PlotJobResult result;
    if (items.empty()) return result;
    BlockLoop loop(settings, items, load, result);
    // Not even the initialisation goes out for nothing: it would feed a roll plotter's paper.
    if (!loop.PrepareFirst()) return result;
    if (!plotter.Open(settings)) {
        result.outcome = PlotOutcome::kOpenFailed;
        result.failure = plotter.Failure();
        return result;
    }
    result.failure = plotter.Failure(); // names the device for every later report
    progress.SetDestination(plotter.Device());
    DeviceReceiver device(settings, plotter, progress, result);
    const bool initTaken = plotter.SendInit();
    Stop stop = initTaken ? Stop::kDone : plotter.HasFailed() ? Stop::kFailed : Stop::kCancelled;
    if (initTaken) {
        stop = progress.SetFileCount(static_cast<int>(items.size())) ? loop.Run(device) : Stop::kCancelled;
        if (stop == Stop::kDone) {
            result.stoppedPath.clear();
            result.stoppedBlock = 0;
        }
    }
    if (stop == Stop::kFailed) {
        // The device is gone or broken: nothing more goes to it.
        result.outcome = PlotOutcome::kChannelFailed;
        result.failure = plotter.Failure();
        device.Settle(false, items, finished);
        plotter.Close();
        return result;
    }
    if (!initTaken)
        result.outcome = PlotOutcome::kInitFailed;
    else if (stop != Stop::kDone)
        result.outcome = stop == Stop::kGaveUp ? PlotOutcome::kGaveUp : PlotOutcome::kCancelled;
    if (stop != Stop::kDone) {
        // What is still queued of an interrupted plot would go on plotting after the operator
        // stopped it. Where the line can count its queue the operator hears how much was dropped.
        result.lineQueueKnown = plotter.InFlight().has_value();
        result.lineQueueDropped = plotter.Discard();
    }
    result.end = SendEndSequence(plotter, progress, device.MaxSentX());
    const bool closed = result.end == EndOutcome::kDelivered && plotter.Close();
    device.Settle(closed, items, finished);
    if (!closed) {
        plotter.Close();
        if (result.end == EndOutcome::kDelivered) result.end = EndOutcome::kFailed;
        result.failure = plotter.Failure();
    }
    return result;
}

PlotJobResult PlotToFile(const PlotterSettings& settings, const std::string& path, const std::vector<PlotItem>& items,
                         CPlotter& plotter, const DrawingLoader& load, const ItemFinished& finished,
                         PlotProgress* progress)
{
    PlotJobResult result;
    if (NamesADrawing(path, items)) {
        // Replacing it would destroy the drawing before it is read.
        result.outcome = PlotOutcome::kOpenFailed;
        result.failure.device = path;
        result.failure.detail = kPlotFileIsADrawing;
        return result;
    }
    FileReceiver file(settings, plotter, progress);
    bool ending = false;
    if (progress)
        plotter.SetFileHoldWatcher([&](uint64_t heldMs) {
            // Before the end a hold ends with a cancel as well as with a give-up.
            if (!ending && !progress->SetBlockNumber(0)) {
                file.cancelled = true;
                return false;
            }
            if (progress->PlotterHeld(heldMs, ending)) return true;
            file.gaveUp = true;
            return false;
        });
    BlockLoop loop(settings, items, load, result);
    // Opened at the first entry with something to plot: a list of nothing writes no file.
    if (!loop.PrepareFirst()) return result;
    if (!plotter.Open(settings, path)) {
        // A FIFO nobody opened to read is waited for like a plotter that holds.
        result.outcome = file.cancelled ? PlotOutcome::kCancelled
                         : file.gaveUp  ? PlotOutcome::kGaveUp
                                        : PlotOutcome::kOpenFailed;
        result.failure = plotter.Failure();
        return result;
    }
    plotter.SendInit();
    loop.Run(file);
    // A signal that broke off a write is a cancel, not a failure of the file.
    if (progress && plotter.HasFailed() && !file.gaveUp && !progress->SetBlockNumber(0)) file.cancelled = true;
    ending = true;
    if (file.cancelled || file.gaveUp) {
        result.outcome = file.cancelled ? PlotOutcome::kCancelled : PlotOutcome::kGaveUp;
        // A device written into still gets its end commands; a plot file stays as it was.
        if (!plotter.HasFailed()) plotter.SendEnd();
        result.failure = plotter.Failure();
        plotter.Abandon();
        return result;
    }
    plotter.SendEnd();
    if (!plotter.Close()) {
        result.outcome = PlotOutcome::kWriteFailed;
        result.failure = plotter.Failure();
        return result;
    }
    result.finished = file.done.size();
    if (finished)
        for (const size_t j : file.done) finished(items[j]);
    return result;
}

} // namespace vellum
