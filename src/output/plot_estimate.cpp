/*
 * Measures a plot by running the real job code against a channel that counts bytes and discards
 * them. A point watcher adds up pen travel and lifts while PlotToDevice runs; the closing move and
 * the paper length are worked out afterwards from the points seen and the entries skipped.
 */
#include "output/plot_estimate.h"

#include "output/channel.h"
#include "output/plotter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellum {
namespace {

// Takes every byte at once and keeps only their number.
class CountingChannel final : public Channel {
public:
    explicit CountingChannel(uint64_t& total) : Channel("estimate"), bytes(total) {}

    bool IsReady() override { return true; }
    void WaitReady(uint32_t) override {}
    ChannelAnswer Write(std::string_view data, uint32_t) override
    {
        bytes += data.size();
        return ChannelAnswer::Taken(data.size());
    }
    ChannelAnswer Drain(uint32_t) override { return ChannelAnswer::Taken(0); }
    bool Close() override { return true; }

private:
    // Refers to the estimate's own total, which must outlive the channel.
    uint64_t& bytes;
};

} // namespace

// 2032 units at 1016 per inch are 2 inches, or 0.0508 m; a resolution of zero or less gives 0.
double UnitsToMetres(double units, int resolution) { return resolution > 0 ? units / resolution * 0.0254 : 0; }

PlotEstimate EstimatePlot(const PlotterSettings& settings, const std::vector<PlotItem>& items,
                          const DrawingLoader& load, EncodingChoice encoding, TravelOrder order)
{
    PlotEstimate estimate;
    PlotterChannels channels;
    channels.makeDeviceChannel = [&estimate](const PlotterSettings&, ChannelFailure&) {
        return std::make_unique<CountingChannel>(estimate.streamBytes);
    };
    CPlotter plotter(channels);
    plotter.SetEncoding(encoding);
    // Set before the job starts, because its receiver reads the plotter's order on construction.
    plotter.SetOrder(order);
    PlotPoint pen;
    bool down = false;
    bool sent = false;
    int32_t maxX = 0;
    const auto move = [&](bool penDown, int32_t x, int32_t y) {
        const double length = std::hypot(static_cast<double>(x) - pen.x, static_cast<double>(y) - pen.y);
        (penDown ? estimate.penDownUnits : estimate.penUpUnits) += length;
        // Only a change from down to up counts: a draw followed by two pen-up moves is one lift.
        if (down && !penDown) ++estimate.lifts;
        down = penDown;
        pen = PlotPoint{x, y};
    };
    plotter.SetPointWatcher([&](bool penDown, int32_t x, int32_t y) {
        move(penDown, x, y);
        // Starts from 0 and keeps the maximum, as the job does for its own closing move, so both
        // end at the same x.
        maxX = std::max(maxX, x);
        sent = true;
    });
    NoProgress progress;
    const PlotJobResult result = PlotToDevice(settings, items, plotter, progress, load, nullptr);
    // The end sequence lifts the pen at the largest x sent.
    if (sent) move(false, maxX, 0);
    estimate.skipped = result.skipped;
    const int64_t blockLength = BlockLengthUnits(settings);
    // Skipped indices were recorded in ascending order, so one cursor walks them beside the
    // entries. Blocks are inclusive: first 2 and last 4 make 3 block lengths.
    for (size_t j = 0, s = 0; j < items.size(); ++j) {
        if (s < result.skipped.size() && result.skipped[s] == j) {
            ++s;
            continue;
        }
        estimate.paperUnits += (static_cast<int64_t>(items[j].lastBlock) - items[j].firstBlock + 1) * blockLength;
    }
    return estimate;
}

} // namespace vellum
