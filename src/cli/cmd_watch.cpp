// vellum-plot watch: the plot service, plotting the drawings that arrive in a folder.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/flow_option.h"
#include "cli/plot_options.h"
#include "model/block_layout.h"
#include "output/cancel_signals.h"
#include "service/watch_service.h"
#include "station/job_history.h"
#include "station/plot_history.h"
#include "station/plot_reasons.h"
#include "station/plot_session.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace vellum::cli {

namespace {

// The parser overwrites only the fields whose options are given, so the defaults quoted here for
// copies, settling, polling, dead stations and retries have to agree with the initial values in
// WatchOptions.
const std::string kUsage =
    std::string("Usage: vellum-plot watch [SETTINGS OPTIONS] [--device DEST] [OPTIONS] FOLDER\n"
                "Plots every drawing that arrives in FOLDER (.plt, .hpgl, .hgl, .hpg, .hp2, .dxf), in the\n"
                "order they arrived, one job at a time, until stopped. Plotted files move into\n"
                "FOLDER/plotted, files that cannot be plotted into FOLDER/failed with NAME.reason.txt\n"
                "beside them; nothing is deleted. Several stations may watch one folder: each claims a\n"
                "file before it plots it (into FOLDER/.claimed/STATION), and the files of a station that\n"
                "died go back to the queue, to be resumed at the block it was plotting. One line per\n"
                "event goes to standard output; every job is a line of the history (see history).\n\n"
                "  --copies N          plot each file N times (default 1)\n"
                "  --settle SECONDS    a file has arrived once it has not changed for this long, and\n"
                "                      (where inotify sees it) was closed after writing (default 2)\n"
                "  --poll SECONDS      list the folder at this interval instead of watching it with\n"
                "                      inotify (chosen by itself on network file systems; default 2)\n"
                "  --station NAME      the station's name among those sharing the folder (default the\n"
                "                      host name)\n"
                "  --dead-after SECONDS  on a file system without locks, a station whose heartbeat has\n"
                "                      not changed for this long is taken for dead (default 30)\n"
                "  --retry SECONDS     after a line failure, try the line again at this interval\n"
                "                      (default 5); the file waits, later files are not failed\n"
                "  --device DEST       plot to DEST instead of the port of the settings (as for plot)\n"
                "  --wait-limit SECONDS  give up a plot when the plotter has taken nothing for that long;\n"
                "                      the file then waits for the line\n"
                "  --encoding NAME, --pe-base 64|32, --order drawn|short  as for plot\n") +
    kFlowOptionUsage + kSettingsOptionsUsage +
    "\nCtrl-C or SIGTERM ends the plot under way as plot does (the end commands still go out),\n"
    "puts its file back in the queue and stops. A plot a crash stopped is resumed at the block\n"
    "it was plotting, which is plotted again whole.\n"
    "\nExit status: 0 stopped by a signal, 2 usage error, 3 the folder cannot be watched.\n";

// The parser fills in service.folder; RunWatch later adds the history path and, when --station was
// not given, the station name.
struct WatchArgs {
    SettingsOptions settings;
    PlotOptions plot;
    WatchOptions service;
    std::string device;
    bool help = false;
};

// Accepts a number that fills the whole value: "2.5" passes, "2s" and "+2" do not. A NaN fails
// both comparisons and is refused. seconds may already be overwritten when the result is false
// ("2s" leaves 2 in it), so it is to be used after true alone.
bool ParseSeconds(const std::string& value, bool zeroAllowed, double& seconds)
{
    const auto r = std::from_chars(value.data(), value.data() + value.size(), seconds);
    return !value.empty() && r.ec == std::errc() && r.ptr == value.data() + value.size() &&
           (seconds > 0 || (zeroAllowed && seconds == 0));
}

// Expects error to be empty on entry, since a non-empty one is read as a bad value found by an
// option parser. Folders are collected and counted at the end, so the folder may stand anywhere
// among the options.
bool ParseWatchArgs(const std::vector<std::string>& args, WatchArgs& out, std::string& error)
{
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option at the end of the line gets an empty value, which the number and station
        // checks below refuse, so they need no test of their own for a missing argument.
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        double seconds = 0;
        // A folder whose name begins with '-' would be read as an option; written as ./-name it is
        // taken as a folder.
        if (arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--settle" || arg == "--poll" || arg == "--dead-after" || arg == "--retry") {
            ++i;
            // Zero is allowed for --settle, where it means no settling time. The other three are
            // intervals or a time limit and must be above 0.
            if (!ParseSeconds(value, arg == "--settle", seconds)) {
                error = arg + " needs a number of seconds" + (arg == "--settle" ? "" : " above 0");
                return false;
            }
            if (arg == "--settle") out.service.arrival.settleSeconds = seconds;
            if (arg == "--poll") {
                out.service.arrival.listEverySeconds = seconds;
                // Asking for an interval also turns inotify off, so "--poll 2" differs from
                // leaving the option out even though 2 is the default interval.
                out.service.arrival.inotify = false;
            }
            if (arg == "--dead-after") out.service.deadAfterSeconds = seconds;
            if (arg == "--retry") out.service.lineRetrySeconds = seconds;
        } else if (arg == "--copies") {
            ++i;
            int copies = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), copies);
            // "3.5" is refused because parsing stops at the point. The upper bound also limits the
            // vector WholeDrawing builds, which has one item per copy.
            if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || copies < 1 ||
                copies > 1000) {
                error = "--copies needs a number from 1 to 1000";
                return false;
            }
            out.service.copies = copies;
        } else if (arg == "--station") {
            ++i;
            // The name becomes a folder, FOLDER/.claimed/STATION: a '/' would make it a nested
            // path, and the ban on a leading '.' rules out "." and "..".
            if (value.empty() || value[0] == '.' || value.find('/') != std::string::npos) {
                error = "--station needs a name without '/' that does not begin with '.'";
                return false;
            }
            out.service.station = value;
        } else if (arg == "--device") {
            // Tests the position rather than the value, unlike the options above, so an empty
            // value is accepted here and RunWatch then takes the port of the settings.
            if (++i >= args.size()) {
                error = "--device needs a value";
                return false;
            }
            out.device = value;
        } else if (TakePlotOption(args, i, out.plot, error)) {
        } else if (!error.empty()) {
            // Reached when a plot option was recognised but its value was bad; going on to the
            // settings options would hide that error.
            return false;
        } else if (!TakeSettingsOption(args, i, out.settings, error)) {
            if (error.empty()) error = "unknown option " + arg;
            return false;
        }
    }
    // Before the folder check, so that --help works without a folder.
    if (out.help) return true;
    if (folders.size() != 1) {
        error = folders.empty() ? "no folder given" : "one folder only";
        return false;
    }
    // Trailing slashes go, so "in//" becomes "in"; the length test keeps "/" itself from becoming
    // empty.
    out.service.folder = folders[0];
    while (out.service.folder.size() > 1 && out.service.folder.back() == '/') out.service.folder.pop_back();
    return true;
}

// The service's plots, each a plot session of the run's station record.
class SessionPlotter final : public WatchPlotter {
public:
    // Keeps a reference to the session, which must therefore outlive the plotter, and its own
    // copies of the rest.
    SessionPlotter(const Session& s, StationRecord r, PlotDestination d, double waitLimit)
        : session(s), station(std::move(r)), destination(std::move(d)), waitLimitSeconds(waitLimit)
    {}

    // Makes one identical item per copy, each covering the whole drawing unturned and unmirrored.
    // Two copies of a 3-block drawing give two items with blocks 0 to 2; a drawing that cannot be
    // loaded gives 0 to -1.
    std::vector<PlotItem> WholeDrawing(const std::string& path, int copies) override
    {
        CPolylineArray drawing;
        int blocks = 0;
        const PlotterSettings& s = station.settings;
        if (LoadDrawing(path, session, false, false, true, drawing))
            blocks = LayOutBlocks(drawing, BlockLengthUnits(s), BlockWidthUnits(s)).blocks;
        // A drawing without blocks still becomes its items: the job names why it passes them over.
        return std::vector<PlotItem>(size_t(copies), PlotItem{path, 0, blocks - 1, false, false});
    }

    // Boils a session's result down to what the service acts on: the file failed, the line failed,
    // the job was cancelled, or all was plotted. The order of the tests matters, since a fault of
    // the file is looked for before the line is blamed.
    WatchJobResult Plot(const std::vector<PlotItem>& items, PlotProgress& progress) override
    {
        PlotSessionHooks hooks;
        hooks.progress = &progress;
        hooks.waitLimitSeconds = waitLimitSeconds;
        const PlotSessionResult r = RunPlotSession(station, session.Context(), destination, items, hooks);
        WatchJobResult out;
        // Set before any return, so the service gets the bytes, the finished count and the
        // stopping block whatever the outcome.
        out.bytes = r.bytesHanded;
        out.finished = r.finished;
        out.stoppedBlock = r.stoppedBlock;
        if (!r.skipped.empty()) {
            out.kind = WatchJobResult::Kind::kFailed;
            // The first reason is enough: the items WholeDrawing makes are copies of one file.
            out.reason = SkipText(r.skipReasons[0]);
            return out;
        }
        // Every copy reached the plotter, whatever came after.
        if (!items.empty() && r.finished == items.size()) return out;
        // From here the file is not at fault. Every outcome below except a cancel stays a line
        // failure, after which the file waits and is tried again.
        out.kind = WatchJobResult::Kind::kLineFailed;
        switch (r.outcome) {
        case PlotOutcome::kCancelled: out.kind = WatchJobResult::Kind::kCancelled; break;
        case PlotOutcome::kOpenFailed: out.reason = "cannot open " + Why(r.failure); break;
        case PlotOutcome::kInitFailed:
            out.reason = "the plotter on " + r.failure.device + " does not take commands";
            break;
        case PlotOutcome::kWriteFailed: out.reason = "cannot write " + Why(r.failure); break;
        case PlotOutcome::kChannelFailed: out.reason = "the plotter line failed: " + Why(r.failure); break;
        case PlotOutcome::kGaveUp: {
            char text[96];
            // %g writes 30 as "30", where std::to_string would give "30.000000".
            std::snprintf(text, sizeof text, "gave up: the plotter took nothing for %g s", waitLimitSeconds);
            out.reason = text;
            break;
        }
        // A job that was done with every item finished has returned above, so here some copy is
        // not known to have reached the plotter.
        case PlotOutcome::kDone:
            out.reason = "end commands not delivered" + (r.failure.Failed() ? ": " + Why(r.failure) : std::string());
            break;
        }
        return out;
    }

    // Works from the same record Plot uses, so the settings described are those the item is
    // plotted with.
    JsonValue StreamSettings(const PlotItem& item) const override { return StreamSettingsOf(station, item); }

private:
    const Session& session;
    // Const, as are the destination and the limit: every job of the run is plotted with the
    // settings the service started with.
    const StationRecord station;
    const PlotDestination destination;
    const double waitLimitSeconds;
};

} // namespace

int RunWatch(const CommandArgsList& args)
{
    WatchArgs options;
    std::string error;
    if (!ParseWatchArgs(args, options, error)) return UsageError(kUsage.c_str(), error);
    if (options.help) {
        std::fputs(kUsage.c_str(), stdout);
        return 0;
    }
    // Comes before the session is opened, so a signal during the set-up is already handled as a
    // cancel.
    InstallCancelSignals();
    Session session;
    if (!session.Open(options.settings, error)) return UsageError(kUsage.c_str(), error);
    StationRecord station = session.Station();
    if (!ApplyPlotOptions(options.plot, station, error)) return UsageError(kUsage.c_str(), error);
    // With SIGPIPE ignored, a write to a closed pipe or connection comes back as an error instead
    // of ending the service.
    std::signal(SIGPIPE, SIG_IGN);
    // Empty means --station was not given, as the parser refuses an empty name.
    if (options.service.station.empty()) options.service.station = HostStationName();
    options.service.historyPath = DefaultHistoryPath();
    const PlotDestination destination =
        options.device.empty() ? PlotDestination::SettingsPort() : PlotDestination::Device(options.device);
    // Declared after session, so it is destroyed first and its reference stays valid throughout.
    SessionPlotter plotter(session, station, destination, options.plot.waitLimitSeconds);
    // The service's return value is the exit status. Each event line is flushed because standard
    // output is buffered in blocks when it goes to a file or pipe, and a reader there would
    // otherwise see events late.
    return RunWatchService(options.service, plotter, [](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
}

} // namespace vellum::cli
