// vellum-plot plot: the plot job of the desktop program, into a plot file or to the plotter.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/flow_option.h"
#include "cli/plot_options.h"
#include "cli/terminal_progress.h"
#include "model/block_layout.h"
#include "output/cancel_signals.h"
#include "station/job_history.h"
#include "station/plot_reasons.h"
#include "station/plot_session.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vellum::cli {

namespace {

// The exit statuses listed at the end of this text are the ones RunPlot returns, so a change to
// either has to be made in both.
const std::string kUsage =
    std::string("Usage: vellum-plot plot [SETTINGS OPTIONS] [-o OUT | --device DEST] ITEM...\n"
                "  ITEM is [--blocks B-E] [--rotate] [--mirror] FILE; the three options apply to the\n"
                "  next FILE only. Without --blocks every block of the drawing is plotted.\n"
                "Plots the items one after another along the paper, as the plot list would.\n\n"
                "  -o OUT              write the plot file OUT instead of plotting (- for standard output)\n"
                "  --device DEST       plot to DEST instead of the port of the settings: a serial device\n"
                "                      (/dev/ttyUSB0), a plain device (/dev/usb/lp0) or a network\n"
                "                      plotter HOST[:PORT] (raw TCP, port 9100 when left out)\n"
                "  --wait-limit SECONDS  give up when the plotter has taken nothing for that long\n"
                "  --encoding NAME     how HP-GL points are written: classic (one absolute command a\n"
                "                      point), compact (relative PD lists) or pe (HP-GL/2 encoded\n"
                "                      polylines); the user's choice when not given\n"
                "  --pe-base 64|32     pe in base 64 (8-bit lines) or 32 (7-bit lines)\n"
                "  --order drawn|short the order of each block's lines: as drawn, or reordered for the\n"
                "                      shortest pen-up travel (outlines after what lies inside them);\n"
                "                      the user's choice when not given\n") +
    kFlowOptionUsage +
    std::string("  --blocks B-E        blocks B to E (1-based, as the plot list counts them)\n"
                "  --rotate            turn the drawing by 90 degrees\n"
                "  --mirror            mirror the drawing top to bottom\n") +
    kSettingsOptionsUsage +
    "\nWhile the plotter holds the line, standard error says how long it has waited. Ctrl-C\n"
    "(or SIGTERM, SIGHUP, SIGQUIT) cancels the plot; the end commands still go out, and a\n"
    "second one gives up waiting for the plotter to take them. A plot file is then left as it\n"
    "was. Plotted means the plotter took it: a network plotter closed the connection after the\n"
    "job, a FIFO's reader read all of it, a serial line sent all it queued.\n"
    "\nExit status: 0 all plotted, 1 some items skipped, 2 usage error, 3 the channel or the\n"
    "file could not be opened or written, the device failed, the wait limit was reached or the\n"
    "end commands were not delivered, 4 cancelled.\n";

// An item as given, before its drawing has been looked at.
struct ItemArgs {
    std::string path;
    std::string blocks; // "B-E" or empty
    bool rotate = false;
    bool mirror = false;
};

// An empty output and an empty device both mean "not given"; with neither, RunPlot plots to the
// port of the settings. ParsePlotArgs refuses the two together, so later code may test them in any
// order.
struct PlotArgs {
    SettingsOptions settings;
    std::string output;
    std::string device;
    PlotOptions plot;
    std::vector<ItemArgs> items;
    bool help = false;
};

// Walks the arguments once. Item options collect in next until a FILE takes a copy of them, so
// "--rotate a.plt b.plt" turns a.plt and leaves b.plt as drawn. On false, error holds the text for
// the usage message. The caller passes error in empty, because the branches below read a non-empty
// error as a failure.
bool ParsePlotArgs(const std::vector<std::string>& args, PlotArgs& out, std::string& error)
{
    ItemArgs next;
    bool pending = false; // item options given that no FILE has taken yet
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // A lone "-" or an empty argument is shorter than 2 and so counts as a FILE; the length
        // test also has to precede the look at arg[0]. After "--" even "-a.plt" is a FILE.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            next.path = arg;
            out.items.push_back(next);
            next = ItemArgs{};
            pending = false;
        } else if (arg == "--") {
            // next keeps what it has collected, so "--rotate -- -a.plt" still turns -a.plt.
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help option, so a bad argument elsewhere on the line still
            // ends in a usage error instead of the help text.
            out.help = true;
        } else if (arg == "--rotate" || arg == "--mirror") {
            (arg == "--rotate" ? next.rotate : next.mirror) = true;
            pending = true;
        } else if (arg == "--blocks" || arg == "-o" || arg == "--device") {
            if (!hasValue) {
                error = arg + " needs a value";
                return false;
            }
            // The value is taken whatever it looks like, which is what lets "-o -" name standard
            // output. Stepping i here keeps the loop from reading the value again as an argument.
            const std::string& value = args[++i];
            if (arg == "--blocks") {
                next.blocks = value;
                pending = true;
            } else {
                (arg == "-o" ? out.output : out.device) = value;
            }
        } else if (!TakePlotOption(args, i, out.plot, error)) {
            // False with an empty error means the option is not a plot option, and the settings
            // options get their turn. False with an error means a plot option with a bad value,
            // which must not be offered on or its message would be lost.
            if (!error.empty() || !TakeSettingsOption(args, i, out.settings, error)) {
                if (error.empty()) error = "unknown option " + arg;
                return false;
            }
        }
    }
    // Options after the last FILE would otherwise be dropped without a word: "a.plt --mirror" is
    // an error, not a mirrored a.plt.
    if (pending) {
        error = "--blocks, --rotate and --mirror must come before a FILE";
        return false;
    }
    if (!out.output.empty() && !out.device.empty()) {
        error = "-o and --device exclude each other";
        return false;
    }
    return true;
}

// "B-E" with 1 <= B <= E <= blocks, as the block range dialog keeps it.
bool ParseBlockRange(const std::string& text, int blocks, int& first, int& last)
{
    // The split is at the first dash, so "-3" has an empty B and fails to parse, while "1--2"
    // reads E as -2 and fails the range test at the end.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto a = std::from_chars(begin, begin + dash, first);
    const auto b = std::from_chars(begin + dash + 1, end, last);
    // Both numbers must use up their whole part: "2x-5" and "2-5x" stop short of the end and are
    // refused, as is a number too large for int, which sets ec.
    if (a.ec != std::errc() || a.ptr != begin + dash || b.ec != std::errc() || b.ptr != end) return false;
    return 1 <= first && first <= last && last <= blocks;
}

// Turns the arguments into plot items, with the block range of each drawing as the plot list
// would give it. A drawing that cannot be read still becomes an item: the job skips and names it.
bool MakeItems(const PlotArgs& args, const Session& session, std::vector<PlotItem>& items, std::string& error)
{
    const PlotterSettings& s = session.Settings();
    for (const ItemArgs& a : args.items) {
        PlotItem item{a.path, 0, 0, a.rotate, a.mirror};
        CPolylineArray drawing;
        int blocks = 0;
        // The count is taken from the drawing as turned and mirrored for this item, so B-E refers
        // to the blocks as they will be plotted. It stays 0 when the drawing cannot be loaded.
        if (LoadDrawing(a.path, session, a.rotate, a.mirror, true, drawing))
            blocks = LayOutBlocks(drawing, BlockLengthUnits(s), BlockWidthUnits(s)).blocks;
        // With no blocks there is nothing to check a range against, so --blocks on an unreadable
        // drawing is no usage error and the item goes on to the job.
        if (!a.blocks.empty() && blocks > 0) {
            int first = 0, last = 0;
            if (!ParseBlockRange(a.blocks, blocks, first, last)) {
                error = "block range " + a.blocks + " does not fit " + BaseName(a.path) + " (" +
                        std::to_string(blocks) + " blocks)";
                return false;
            }
            // The command line counts blocks from 1 and PlotItem from 0, both ends included: "2-3"
            // becomes 1 and 2.
            item.firstBlock = first - 1;
            item.lastBlock = last - 1;
        } else {
            // The whole drawing: 4 blocks give 0 to 3. No blocks give 0 to -1, an empty range.
            item.lastBlock = blocks - 1;
        }
        items.push_back(item);
    }
    return true;
}

// Returns a tail to put straight after a message, with its own leading space, or nothing when no
// item was stopped. Block 3 of a.plt gives " at block 3 of a.plt; ..."; a stoppedBlock of 0 names
// the path alone.
std::string WhereItStopped(const PlotJobResult& result)
{
    if (result.stoppedPath.empty()) return std::string();
    std::string text = " at ";
    if (result.stoppedBlock > 0) text += "block " + std::to_string(result.stoppedBlock) + " of ";
    return text + result.stoppedPath +
           "; its entry and those after it were not finished, so plot again from there"
           " (with --blocks)";
}

// What a cancel left on the line: dropped where the line can count its queue, else unknown.
std::string QueueText(const PlotJobResult& result)
{
    if (result.lineQueueKnown)
        return std::to_string(result.lineQueueDropped) +
               " bytes still queued on the line were dropped; the plotter may still draw what it had received";
    return "how much the line still held cannot be seen on " + result.failure.device +
           "; the plotter may still draw everything it had received";
}

// Whether -o OUT puts a new file in the place of a regular one (or of none), rather than
// writing into standard output, a device or a FIFO as it goes.
bool ReplacesAFile(const std::string& out)
{
    struct stat st {};
    // Tested before the result of stat is used, so a file that happens to be called "-" plays no
    // part.
    if (out == "-") return false;
    // A failing stat is taken as no file being there. stat follows symbolic links, so a link to a
    // regular file counts as regular. RunPlot uses the answer to word its messages, not to decide
    // how the file is written.
    return ::stat(out.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

} // namespace

// Usage errors are all settled before RunPlotSession, the one call that is given the destination.
// After it, the result is turned into messages and a status, where a later, graver finding may
// replace an earlier one.
int RunPlot(const CommandArgsList& args)
{
    PlotArgs options;
    std::string error;
    if (!ParsePlotArgs(args, options, error)) return UsageError(kUsage.c_str(), error);
    if (options.help) {
        std::fputs(kUsage.c_str(), stdout);
        return 0;
    }
    if (options.items.empty()) return UsageError(kUsage.c_str(), "no file given");
    // From here on a closed terminal, a shutdown or a kill is a cancel, as Ctrl-C is.
    InstallCancelSignals();
    Session session;
    if (!session.Open(options.settings, error)) return UsageError(kUsage.c_str(), error);
    std::vector<PlotItem> items;
    // Needs the opened session, because the block length and width come from its settings.
    if (!MakeItems(options, session, items, error)) return UsageError(kUsage.c_str(), error);
    // The plot options are applied to this local record, which is what the job and the history are
    // given.
    StationRecord station = session.Station();
    if (!ApplyPlotOptions(options.plot, station, error)) return UsageError(kUsage.c_str(), error);

    // A plot file on standard output whose reader went away is a write error to report, not a
    // silent end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    const bool toFile = !options.output.empty();
    const bool replacing = toFile && ReplacesAFile(options.output);
    const PlotDestination destination = toFile                   ? PlotDestination::File(options.output)
                                        : options.device.empty() ? PlotDestination::SettingsPort()
                                                                 : PlotDestination::Device(options.device);
    TerminalProgress progress;
    PlotSessionHooks hooks;
    // The session gets a pointer, so progress has to outlive the RunPlotSession call.
    hooks.progress = &progress;
    hooks.waitLimitSeconds = options.plot.waitLimitSeconds;
    // Built before the run because it supplies the session's finished hook; Append then adds the
    // outcome once the result is known.
    JobHistory history("plot", HostStationName(), items);
    hooks.finished = history.Finished();
    const PlotSessionResult result = RunPlotSession(station, session.Context(), destination, items, hooks);
    // Ends the progress display before the messages below are written, since both go to standard
    // error.
    progress.End();
    // A history that cannot be written is reported but leaves the exit status alone: the plot
    // itself is not undone by it.
    if (!history.Append(DefaultHistoryPath(), station, result, error))
        std::fprintf(stderr, "vellum-plot: the history was not written: %s\n", error.c_str());
    const bool limitReached = result.waitLimitReached;

    // skipped holds indexes into items, and skipReasons runs parallel to it, so entry i of both
    // belongs to the same item.
    for (size_t i = 0; i < result.skipped.size(); ++i)
        std::fprintf(stderr, "vellum-plot: skipped %s: %s\n", items[result.skipped[i]].path.c_str(),
                     SkipText(result.skipReasons[i]).c_str());
    // Skipped items set the lowest failing status; the cases below overwrite the 1 with 3 or 4
    // when something worse happened.
    int status = result.skipped.empty() ? 0 : 1;
    if (result.outcome == PlotOutcome::kDone && !result.skipped.empty() && result.skipped.size() == items.size())
        std::fprintf(stderr, "vellum-plot: nothing to plot: %s\n",
                     toFile ? "no plot file was written" : "the plotter was not contacted");
    // Cases that return are finished with. Those that break (init failed, gave up or cancelled on
    // a plotter, done) go on to the check of the end commands, which can still raise the status to
    // 3.
    switch (result.outcome) {
    case PlotOutcome::kOpenFailed:
        std::fprintf(stderr, "vellum-plot: cannot open %s\n", Why(result.failure).c_str());
        return 3;
    case PlotOutcome::kInitFailed:
        std::fprintf(stderr, "vellum-plot: the plotter on %s does not take commands\n", result.failure.device.c_str());
        status = 3;
        break;
    case PlotOutcome::kWriteFailed:
        std::fprintf(stderr, "vellum-plot: cannot write %s; %s\n", Why(result.failure).c_str(),
                     replacing ? "nothing was replaced" : "what was written before stays there, incomplete");
        return 3;
    case PlotOutcome::kChannelFailed:
        std::fprintf(stderr, "vellum-plot: the plotter line failed: %s; the plot stopped%s\n",
                     Why(result.failure).c_str(), WhereItStopped(result).c_str());
        return 3;
    case PlotOutcome::kGaveUp:
        // A file has no pen to lift and no block to resume from, so this returns without the
        // stopping place or the end command check.
        if (toFile) {
            std::fprintf(stderr, "vellum-plot: gave up: %s took nothing for %g s%s\n", options.output.c_str(),
                         options.plot.waitLimitSeconds, replacing ? "; nothing was replaced" : "");
            return 3;
        }
        std::fprintf(stderr, "vellum-plot: gave up: the plotter took nothing for %g s%s\n",
                     options.plot.waitLimitSeconds, WhereItStopped(result).c_str());
        status = 3;
        break;
    case PlotOutcome::kCancelled:
        if (toFile) {
            std::fprintf(stderr, "vellum-plot: cancelled%s\n",
                         replacing ? ("; " + options.output + " was left as it was").c_str() : "");
            return 4;
        }
        std::fprintf(stderr, "vellum-plot: cancelled%s\n", WhereItStopped(result).c_str());
        std::fprintf(stderr, "vellum-plot: %s\n", QueueText(result).c_str());
        // Provisional: a cancel whose end commands were not delivered leaves with 3 instead of 4.
        status = 4;
        break;
    case PlotOutcome::kDone: break;
    }
    if (result.end == EndOutcome::kAbandoned || result.end == EndOutcome::kFailed) {
        // The strings built in these arguments live until the fprintf statement ends, so their
        // c_str() may be passed here but not stored in a variable beforehand.
        std::fprintf(stderr, "vellum-plot: end commands not delivered%s%s; the plotter may still have its pen down\n",
                     limitReached ? " (the wait limit was reached)" : "",
                     result.failure.Failed() ? (": " + Why(result.failure)).c_str() : "");
        // The job itself ran through, yet an item is marked as stopped: its data was handed over
        // without the plotter being known to have taken it, so the user is told where to plot
        // again.
        if (result.outcome == PlotOutcome::kDone && !result.stoppedPath.empty())
            std::fprintf(stderr, "vellum-plot: the plotter may lack the plot%s\n", WhereItStopped(result).c_str());
        return 3;
    }
    return status;
}

} // namespace vellum::cli
