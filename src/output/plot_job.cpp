#include "output/plot_job.h"

#include "model/block_cutter.h"
#include "model/units.h"
#include "output/plotter.h"

#include <algorithm>
#include <filesystem>

namespace vellum {
namespace {

struct Bounds {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Cuts the blocks of one drawing and moves them into paper position.
class BlockPlacer {
public:
    BlockPlacer(const CPolylineArray& drawing, int32_t length, int32_t width, int perStrip)
        : cutter(drawing, length, width, perStrip), blockLength(length), blockWidth(width), blocksPerStrip(perStrip)
    {
    }

    // Block k of an entry whose first block is firstBlock and that starts at paperOffset: its
    // left edge lands at paperOffset + (k - firstBlock) block lengths, its strip's lower edge at 0.
    void Place(int k, int firstBlock, int32_t paperOffset, CPolylineArray& block, Bounds& b) const
    {
        cutter.ExtractBlock(k, block);
        const int strip = k < 0 ? 0 : k / blocksPerStrip;
        const int64_t dx = static_cast<int64_t>(paperOffset) +
                           (static_cast<int64_t>(strip) * blocksPerStrip - firstBlock) * blockLength;
        const int64_t dy = -static_cast<int64_t>(strip) * blockWidth;
        block.Translate(SaturateToUnit(dx), SaturateToUnit(dy));
        block.GetBounds(b.minX, b.minY, b.maxX, b.maxY);
    }

private:
    BlockCutter cutter;
    int32_t blockLength;
    int32_t blockWidth;
    int blocksPerStrip;
};

// Loads, turns, mirrors and normalises the entry's drawing; false when it has nothing to plot
// (not loaded, empty, or too small to count a block).
bool PrepareDrawing(const PlotItem& item, const DrawingLoader& load, CPolylineArray& drawing,
                    int32_t blockLength, int32_t blockWidth, int& blocksPerStrip)
{
    if (!load(item.path, drawing) || drawing.GetCount() == 0) {
        drawing.Clear();
        return false;
    }
    if (item.rotate) drawing.Rotate(90.0f);
    if (item.mirror) drawing.Mirror();
    drawing.MoveToOrigin();
    int strips = 0;
    const int blocks = drawing.CountBlocks(blockWidth, blockLength, &strips, &blocksPerStrip, nullptr, nullptr);
    if (blocks <= 0) {
        drawing.Clear();
        return false;
    }
    return true;
}

int32_t NextPaperOffset(int32_t paperOffset, const PlotItem& item, int32_t blockLength)
{
    return SaturateToUnit(static_cast<int64_t>(paperOffset) +
                          (static_cast<int64_t>(item.lastBlock) - item.firstBlock + 1) * blockLength);
}

std::string DisplayName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

int CountPoints(const CPolylineArray& block)
{
    int64_t n = 0;
    for (const CPolyline& pl : block.Polylines()) n += pl.GetCount();
    return static_cast<int>(std::min<int64_t>(n, INT32_MAX));
}

// The device form's run over the list; false when a progress operation answered false.
class DeviceRun {
public:
    DeviceRun(const PlotterSettings& s, CPlotter& p, PlotProgress& pr)
        : settings(s), plotter(p), progress(pr), blockLength(BlockLengthUnits(s)), blockWidth(BlockWidthUnits(s))
    {
    }

    bool Run(const std::vector<PlotItem>& items, const DrawingLoader& load, const ItemFinished& finished,
             PlotJobResult& result)
    {
        if (!progress.SetFileCount(static_cast<int>(items.size()))) return false;
        for (size_t j = 0; j < items.size(); ++j) {
            const PlotItem& item = items[j];
            const int fileNumber = static_cast<int>(j + 1);
            if (!progress.SetFileName(DisplayName(item.path)) || !progress.SetFileIndex(fileNumber) ||
                !progress.SetBlockCount(item.lastBlock - item.firstBlock + 1))
                return false;
            int blocksPerStrip = 0;
            if (!PrepareDrawing(item, load, drawing, blockLength, blockWidth, blocksPerStrip)) {
                result.skipped.push_back(j);
                if (!progress.SetFileIndex(fileNumber)) return false;
                continue;
            }
            const BlockPlacer placer(drawing, blockLength, blockWidth, blocksPerStrip);
            for (int k = item.firstBlock; k <= item.lastBlock; ++k) {
                if (!progress.SetBlockNumber(k + 1) || !progress.SetBlockIndex(k - item.firstBlock + 1)) return false;
                if (!SendBlock(placer, k, item.firstBlock)) return false;
            }
            drawing.Clear();
            paperOffset = NextPaperOffset(paperOffset, item, blockLength);
            ++result.finished;
            if (finished) finished(item);
        }
        return true;
    }

    int32_t MaxSentX() const { return maxSentX; }

private:
    bool SendBlock(const BlockPlacer& placer, int k, int firstBlock)
    {
        Bounds b;
        placer.Place(k, firstBlock, paperOffset, block, b);
        if (settings.showBlock) {
            // Built with AddPoint, so a corner equal to the one before it is dropped.
            if (k == firstBlock) {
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
        if (!progress.SetPointCount(CountPoints(block))) return false;
        int c = 0;
        for (const CPolyline& pl : block.Polylines()) {
            const auto& points = pl.Points();
            for (size_t i = 0; i < points.size(); ++i) {
                ++c;
                if (!progress.SetPointIndex(c)) return false;
                const PlotPoint p = points[i];
                // A command the channel does not take is tried again until it is taken or cancelled.
                while (!(i == 0 ? plotter.MoveTo(p.x, p.y) : plotter.DrawTo(p.x, p.y)))
                    if (!progress.SetPointIndex(c)) return false;
                maxSentX = std::max(maxSentX, p.x);
            }
        }
        block.Clear();
        return true;
    }

    const PlotterSettings& settings;
    CPlotter& plotter;
    PlotProgress& progress;
    const int32_t blockLength;
    const int32_t blockWidth;
    int32_t paperOffset = 0;
    int32_t maxSentX = 0;
    CPolylineArray drawing;
    CPolylineArray block;
    CPolyline frame;
};

} // namespace

PlotJobResult PlotToDevice(const PlotterSettings& settings, const std::vector<PlotItem>& items, CPlotter& plotter,
                           PlotProgress& progress, const DrawingLoader& load, const ItemFinished& finished)
{
    PlotJobResult result;
    if (items.empty()) return result;
    DeviceRun run(settings, plotter, progress);
    if (!plotter.Open(settings))
        result.outcome = PlotOutcome::kOpenFailed;
    else if (!plotter.SendInit())
        result.outcome = PlotOutcome::kInitFailed;
    else if (!run.Run(items, load, finished, result))
        result.outcome = PlotOutcome::kCancelled;
    // The end sequence, once each, whatever happened before. After a cancel nobody retries, and
    // a line still full of the plot would refuse a single try, leaving the pen down.
    plotter.SendWithin(plotter.MoveCommand(run.MaxSentX(), 0), kEndCommandWaitMs);
    plotter.SendWithin(plotter.EndCommand(), kEndCommandWaitMs);
    plotter.Close();
    return result;
}

PlotJobResult PlotToFile(const PlotterSettings& settings, const std::string& path, const std::vector<PlotItem>& items,
                         CPlotter& plotter, const DrawingLoader& load, const ItemFinished& finished)
{
    PlotJobResult result;
    const int32_t blockLength = BlockLengthUnits(settings);
    const int32_t blockWidth = BlockWidthUnits(settings);
    if (!plotter.Open(settings, path)) {
        result.outcome = PlotOutcome::kOpenFailed;
        return result;
    }
    plotter.SendInit();

    CPolylineArray drawing;
    CPolylineArray block;
    std::vector<const PlotItem*> done;
    int32_t paperOffset = 0;
    for (size_t j = 0; j < items.size(); ++j) {
        const PlotItem& item = items[j];
        int blocksPerStrip = 0;
        if (!PrepareDrawing(item, load, drawing, blockLength, blockWidth, blocksPerStrip)) {
            result.skipped.push_back(j);
            continue;
        }
        const BlockPlacer placer(drawing, blockLength, blockWidth, blocksPerStrip);
        for (int k = item.firstBlock; k <= item.lastBlock; ++k) {
            Bounds b;
            placer.Place(k, item.firstBlock, paperOffset, block, b);
            if (settings.showBlock) {
                // The frame goes straight out, before the content, repeated corners included.
                if (k == item.firstBlock) {
                    plotter.MoveTo(b.minX, b.minY);
                    plotter.DrawTo(b.minX, b.maxY);
                }
                plotter.MoveTo(b.minX, b.minY);
                plotter.DrawTo(b.maxX, b.minY);
                plotter.DrawTo(b.maxX, b.maxY);
                plotter.DrawTo(b.minX, b.maxY);
            }
            block.Plot(plotter);
            block.Clear();
        }
        drawing.Clear();
        paperOffset = NextPaperOffset(paperOffset, item, blockLength);
        done.push_back(&item);
    }
    plotter.SendEnd();
    if (!plotter.Close()) {
        result.outcome = PlotOutcome::kWriteFailed;
        return result;
    }
    result.finished = done.size();
    if (finished)
        for (const PlotItem* item : done) finished(*item);
    return result;
}

} // namespace vellum
