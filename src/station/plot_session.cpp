/*
 * Runs one plot from a station record, either into a plot file or to a plotter. The caller's
 * progress is wrapped in WaitLimitedProgress, which both ways share; the way to the plotter wraps
 * that once more in PacedProgress. Each way sets up its own CPlotter, hands it with the items and
 * the loader to PlotToFile or PlotToDevice, and stores the job's result. The bytes handed over and
 * the wait limit flag are added after the job has returned.
 */
#include "station/plot_session.h"

#include "output/plot_pace.h"
#include "output/plotter.h"
#include "readers/drawing_loader.h"

namespace vellum {

namespace {

// Passes everything on, and gives up a wait that has reached the limit before the progress is
// asked about it.
class WaitLimitedProgress final : public PlotProgress {
public:
    WaitLimitedProgress(PlotProgress& shown, double limitSeconds) : inner(shown), limitMs(limitSeconds * 1000.0) {}

    bool SetFileCount(int count) override { return inner.SetFileCount(count); }
    bool SetFileIndex(int index) override { return inner.SetFileIndex(index); }
    bool SetFileName(const std::string& name) override { return inner.SetFileName(name); }
    bool SetBlockCount(int count) override { return inner.SetBlockCount(count); }
    bool SetBlockIndex(int index) override { return inner.SetBlockIndex(index); }
    bool SetBlockNumber(int number) override { return inner.SetBlockNumber(number); }
    bool SetPointCount(int count) override { return inner.SetPointCount(count); }
    bool SetPointIndex(int index) override { return inner.SetPointIndex(index); }
    void SetDestination(const std::string& where) override { inner.SetDestination(where); }
    void SetTimeLeft(int64_t seconds) override { inner.SetTimeLeft(seconds); }

    bool PlotterHeld(uint64_t heldMs, bool ending) override
    {
        // A limit of 2.5 seconds is 2500 ms and is reached at exactly 2500; 0 or less turns it
        // off. The flag lets the session tell this end from a cancel by the wrapped progress,
        // which is not asked in this case.
        if (limitMs > 0 && static_cast<double>(heldMs) >= limitMs) {
            limitReached = true;
            return false;
        }
        return inner.PlotterHeld(heldMs, ending);
    }

    bool LimitReached() const { return limitReached; }

private:
    PlotProgress& inner;
    const double limitMs;
    bool limitReached = false;
};

} // namespace

PlotSessionResult RunPlotSession(const StationRecord& record, const ReadContext& reading,
                                 const PlotDestination& destination, const std::vector<PlotItem>& items,
                                 const PlotSessionHooks& hooks)
{
    const StationRecord station = record;
    const DrawingLoader load = [context = reading](const std::string& path, CPolylineArray& drawing) {
        return ReadDrawing(path, context, drawing);
    };
    // Stands in for a missing progress, so that the wrapper always has something to refer to.
    NoProgress unwatched;
    WaitLimitedProgress limited(hooks.progress ? *hooks.progress : unwatched, hooks.waitLimitSeconds);
    PlotSessionResult result;

    if (destination.kind == PlotDestination::kFile) {
        CPlotter plotter;
        plotter.SetEncoding(station.encoding);
        plotter.SetOrder(station.order);
        // The wrapper exists even when nobody watches, so PlotToFile is given null in that case;
        // passing the wrapper regardless would make an unwatched plot look watched.
        const bool watched = hooks.progress || hooks.waitLimitSeconds > 0;
        // The cast assigns only the job's part of the result; the session's own fields are filled
        // in separately.
        static_cast<PlotJobResult&>(result) = PlotToFile(station.settings, destination.path, items, plotter, load,
                                                         hooks.finished, watched ? &limited : nullptr);
        result.bytesHanded = plotter.BytesHanded();
    } else {
        // Copies, because the destination and the hooks change them for this session only.
        PlotterSettings settings = station.settings;
        PlotterChannels channels = hooks.channels;
        if (destination.kind == PlotDestination::kDevice) {
            settings.useSerialPort = true;
            // The port number is ignored: whichever serial port the settings name, the plot goes
            // to the given device.
            channels.deviceForPort = [device = destination.path](int) { return device; };
        } else {
            // Refers to the session's own copy of the record, which is declared earlier and so
            // outlives the plotter and its channels.
            channels.deviceForPort = [&station](int port) { return station.SerialDevice(port); };
        }
        // A yield or clock already in the hook's channels stays unless the hooks give one of their
        // own.
        if (hooks.yieldEvents) channels.yieldEvents = hooks.yieldEvents;
        if (hooks.clock) channels.clock = hooks.clock;
        CPlotter plotter(channels);
        plotter.SetEncoding(station.encoding);
        plotter.SetOrder(station.order);
        plotter.SetHandshake(station.handshake);
        // Pacing lies outside the wait limit, so what it passes on still goes through the limit
        // before it reaches the caller's progress.
        PacedProgress paced(limited, hooks.clock ? *hooks.clock : SystemClock());
        static_cast<PlotJobResult&>(result) = PlotToDevice(settings, items, plotter, paced, load, hooks.finished);
        result.bytesHanded = plotter.BytesHanded();
    }
    result.waitLimitReached = limited.LimitReached();
    return result;
}

} // namespace vellum
