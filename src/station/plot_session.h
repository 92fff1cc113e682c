#pragma once
// A plot session: the plot items of one caller plotted with a station record, to the plotter or
// into a plot file. It builds the plotter, its channels, the drawing loader and the plot job the
// same way for every caller (the window's Plot and Save, vellum-plot plot, the plot service);
// what differs between them comes in PlotSessionHooks.
//
//   PlotSessionHooks hooks;
//   hooks.progress = &myProgress;
//   const PlotSessionResult result =
//       RunPlotSession(record, StationReadContext(record, &font), PlotDestination::File(path), items, hooks);
#include "output/channel_factory.h"
#include "output/clock.h"
#include "output/plot_job.h"
#include "readers/read_context.h"
#include "station/station_record.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vellum {

// Where a session plots.
struct PlotDestination {
    enum Kind {
        kSettingsPort, // the port the settings name; a serial port goes where the record maps it
        kDevice,       // path: a serial or plain device or a network plotter HOST[:PORT], taken as
                       // the serial port of the settings (its line settings apply to a line)
        kFile,         // path: a plot file, written beside the old one and put in its place
                       // (a FIFO, a device or "-" for standard output is written as it goes)
    };
    Kind kind = kSettingsPort;
    std::string path;

    static PlotDestination SettingsPort() { return PlotDestination{}; }
    static PlotDestination Device(std::string where) { return PlotDestination{kDevice, std::move(where)}; }
    static PlotDestination File(std::string path) { return PlotDestination{kFile, std::move(path)}; }
};

// What a caller may add to a session; each may be left out.
struct PlotSessionHooks {
    // Told how the plot goes and asked whether to go on; to the plotter it also hears the time
    // left. Without it nobody cancels, and a plot file into a FIFO nobody reads is refused at once
    // (unless there is a wait limit).
    PlotProgress* progress = nullptr;
    // Gives up once the plotter, or a FIFO or device plotted into, has taken nothing for this many
    // seconds; 0 waits as long as the progress goes on.
    double waitLimitSeconds = 0;
    // Called while a write to the plotter waits, so that a window can handle its events.
    std::function<void()> yieldEvents;
    // The clock of the pace and of the channels; the system's when not given.
    Clock* clock = nullptr;
    // Told of each item plotted to its last block, once its bytes have reached the plotter.
    ItemFinished finished;
    // The channels the plotter starts from (tests replace the serial line or the whole device
    // channel here); the session sets where the serial ports go, the yield and the clock.
    PlotterChannels channels;
};

struct PlotSessionResult : PlotJobResult {
    // Whether the session gave up because the wait limit was reached.
    bool waitLimitReached = false;
    // The bytes the plotter handed to its channel or plot file.
    uint64_t bytesHanded = 0;
};

// Plots items as the record says: its settings, encoding, order and, to the plotter, its
// handshake and serial destinations. The record and the read context are copied first, so they
// hold for the whole plot whatever the caller does while it yields.
PlotSessionResult RunPlotSession(const StationRecord& record, const ReadContext& reading,
                                 const PlotDestination& destination, const std::vector<PlotItem>& items,
                                 const PlotSessionHooks& hooks = PlotSessionHooks());

} // namespace vellum
