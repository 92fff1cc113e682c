// vellum-plot plot: the plot job of the desktop program, into a plot file or to the plotter.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "store/user_store.h"

#include <wx/config.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

namespace {

const std::string kUsage =
    std::string("Usage: vellum-plot plot [SETTINGS OPTIONS] [-o OUT | --device PATH] ITEM...\n"
                "  ITEM is [--blocks B-E] [--rotate] [--mirror] FILE; the three options apply to the\n"
                "  next FILE only. Without --blocks every block of the drawing is plotted.\n"
                "Plots the items one after another along the paper, as the plot list would.\n\n"
                "  -o OUT              write the plot file OUT instead of plotting\n"
                "  --device PATH       plot to this serial device instead of the port of the settings\n"
                "  --blocks B-E        blocks B to E (1-based, as the plot list counts them)\n"
                "  --rotate            turn the drawing by 90 degrees\n"
                "  --mirror            mirror the drawing top to bottom\n") +
    kSettingsOptionsUsage +
    "\nExit status: 0 all plotted, 1 some items skipped, 2 usage error, 3 the channel or the\n"
    "file could not be opened or written, 4 cancelled.\n";

// An item as given, before its drawing has been looked at.
struct ItemArgs {
    std::string path;
    std::string blocks; // "B-E" or empty
    bool rotate = false;
    bool mirror = false;
};

struct PlotArgs {
    SettingsOptions settings;
    std::string output;
    std::string device;
    std::vector<ItemArgs> items;
    bool help = false;
};

bool ParsePlotArgs(const std::vector<std::string>& args, PlotArgs& out, std::string& error)
{
    ItemArgs next;
    bool pending = false; // item options given that no FILE has taken yet
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            next.path = arg;
            out.items.push_back(next);
            next = ItemArgs{};
            pending = false;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--rotate" || arg == "--mirror") {
            (arg == "--rotate" ? next.rotate : next.mirror) = true;
            pending = true;
        } else if (arg == "--blocks" || arg == "-o" || arg == "--device") {
            if (!hasValue) {
                error = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--blocks") {
                next.blocks = value;
                pending = true;
            } else {
                (arg == "-o" ? out.output : out.device) = value;
            }
        } else if (!TakeSettingsOption(args, i, out.settings, error)) {
            if (error.empty()) error = "unknown option " + arg;
            return false;
        }
    }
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
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto a = std::from_chars(begin, begin + dash, first);
    const auto b = std::from_chars(begin + dash + 1, end, last);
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
        if (LoadDrawing(a.path, session, a.rotate, a.mirror, true, drawing))
            blocks = drawing.CountBlocks(BlockWidthUnits(s), BlockLengthUnits(s), nullptr, nullptr, nullptr, nullptr);
        if (!a.blocks.empty() && blocks > 0) {
            int first = 0, last = 0;
            if (!ParseBlockRange(a.blocks, blocks, first, last)) {
                error = "block range " + a.blocks + " does not fit " + BaseName(a.path) + " (" +
                        std::to_string(blocks) + " blocks)";
                return false;
            }
            item.firstBlock = first - 1;
            item.lastBlock = last - 1;
        } else {
            item.lastBlock = blocks - 1;
        }
        items.push_back(item);
    }
    return true;
}

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

// Files, blocks and points on one line of standard error; Ctrl-C makes every operation answer false.
class TerminalProgress final : public vellum::PlotProgress {
public:
    bool SetFileCount(int n) override { return Set(fileCount, n) && SetFileIndex(0); }
    bool SetFileIndex(int i) override { return Set(file, i); }
    bool SetFileName(const std::string& n) override
    {
        name = n;
        return Set(file, file);
    }
    bool SetBlockCount(int n) override { return Set(blockCount, n) && SetBlockIndex(0); }
    bool SetBlockIndex(int i) override { return Set(block, i); }
    bool SetBlockNumber(int) override { return !interrupted; }
    bool SetPointCount(int n) override { return Set(pointCount, n) && SetPointIndex(0); }
    bool SetPointIndex(int i) override { return Set(point, i); }

    void End()
    {
        if (drawn) std::fputc('\n', stderr);
    }

private:
    bool Set(int& field, int value)
    {
        if (interrupted) return false;
        const bool changed = field != value;
        field = value;
        const auto now = std::chrono::steady_clock::now();
        // The point counter changes thousands of times a second; the line is redrawn ten times.
        if (changed && (&field != &point || now - lastDrawn >= std::chrono::milliseconds(100) || point == pointCount)) {
            std::fprintf(stderr, "\r%s  file %d/%d  block %d/%d  point %d/%d   ", name.c_str(), file, fileCount, block,
                         blockCount, point, pointCount);
            lastDrawn = now;
            drawn = true;
        }
        return true;
    }

    std::string name;
    int fileCount = 0, file = 0, blockCount = 0, block = 0, pointCount = 0, point = 0;
    std::chrono::steady_clock::time_point lastDrawn;
    bool drawn = false;
};

} // namespace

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
    Session session;
    if (!session.Open(options.settings, error)) return UsageError(kUsage.c_str(), error);
    std::vector<PlotItem> items;
    if (!MakeItems(options, session, items, error)) return UsageError(kUsage.c_str(), error);

    PlotterSettings settings = session.Settings();
    const vellum::DrawingLoader load = [&session](const std::string& path, CPolylineArray& drawing) {
        return drawing.Load(path, session.Context());
    };
    vellum::PlotJobResult result;
    if (!options.output.empty()) {
        CPlotter plotter;
        result = vellum::PlotToFile(settings, options.output, items, plotter, load, nullptr);
    } else {
        vellum::PlotterChannels channels;
        if (!options.device.empty()) {
            settings.useSerialPort = true;
            channels.deviceForPort = [device = options.device](int) { return device; };
        } else {
            channels.deviceForPort = [](int port) {
                return vellum::SerialDeviceForPort(*vellum::OpenUserStore(), port);
            };
        }
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt; // no SA_RESTART: a wait for the line ends at once
        ::sigaction(SIGINT, &sa, nullptr);
        CPlotter plotter(channels);
        TerminalProgress progress;
        result = vellum::PlotToDevice(settings, items, plotter, progress, load, nullptr);
        progress.End();
    }

    for (size_t index : result.skipped)
        std::fprintf(stderr, "vellum-plot: skipped %s: cannot read it, or nothing to plot\n", items[index].path.c_str());
    switch (result.outcome) {
    case vellum::PlotOutcome::kOpenFailed:
        std::fprintf(stderr, "vellum-plot: cannot open %s\n",
                     !options.output.empty() ? options.output.c_str() : "the plotter port");
        return 3;
    case vellum::PlotOutcome::kInitFailed:
        std::fputs("vellum-plot: the plotter does not take commands\n", stderr);
        return 3;
    case vellum::PlotOutcome::kWriteFailed:
        std::fprintf(stderr, "vellum-plot: cannot write %s; nothing was replaced\n", options.output.c_str());
        return 3;
    case vellum::PlotOutcome::kCancelled:
        std::fputs("vellum-plot: cancelled\n", stderr);
        return 4;
    case vellum::PlotOutcome::kDone:
        break;
    }
    return result.skipped.empty() ? 0 : 1;
}

} // namespace cli
