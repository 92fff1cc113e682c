// vellum-plot dump: a drawing's polylines as text, one line each, points as x,y.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace vellum::cli {

namespace {

const std::string kUsage =
    std::string("Usage: vellum-plot dump [--rotate] [--mirror] [--origin] [SETTINGS OPTIONS] FILE\n"
                "Prints the drawing, one line per polyline in drawing order, points as x,y\n"
                "separated by single spaces (an empty polyline is an empty line).\n\n"
                "  --rotate            turn the drawing by 90 degrees\n"
                "  --mirror            mirror it top to bottom (after turning)\n"
                "  --origin            move it to the origin (after both)\n") +
    kSettingsOptionsUsage;

// Writes the drawing through one buffer: a marker has millions of points.
void WriteDrawing(const CPolylineArray& drawing, FILE* out)
{
    std::string line;
    // Room for one coordinate: a 32-bit number takes at most 11 characters with its sign. to_chars
    // writes no terminating zero, so the append goes by the end pointer it returns.
    char number[16];
    for (const CPolyline& polyline : drawing.Polylines()) {
        // The same string serves all polylines, so its storage can be reused rather than allocated
        // again for each line.
        line.clear();
        for (const PlotPoint& p : polyline.Points()) {
            // An empty line marks the first point, which gets no space before it: 0,0 and 10,5
            // become "0,0 10,5". A polyline without points leaves just the newline, so line
            // numbers still match polyline numbers.
            if (!line.empty()) line += ' ';
            line.append(number, std::to_chars(number, number + sizeof number, p.x).ptr);
            line += ',';
            line.append(number, std::to_chars(number, number + sizeof number, p.y).ptr);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

} // namespace

int RunDump(const CommandArgsList& args)
{
    CommandArgs options;
    std::string error;
    if (!ParseCommandArgs(args, CommandSpec{{"--origin"}, {}}, options, error))
        return UsageError(kUsage.c_str(), error);
    // Looked at before the files are counted, so --help works without one. An unknown option
    // beside it is still a usage error, as parsing has already failed by then.
    if (options.help) {
        std::fputs(kUsage.c_str(), stdout);
        return 0;
    }
    if (options.files.size() != 1) return UsageError(kUsage.c_str(), "give exactly one file");
    Session session;
    if (!session.Open(options.settings, error)) return UsageError(kUsage.c_str(), error);

    CPolylineArray drawing;
    const DrawingRead read =
        LoadDrawing(options.files[0], session, options.rotate, options.mirror, options.Has("--origin"), drawing);
    // Nothing has gone to standard output yet, so a failed read leaves it empty and gives status
    // 1, apart from the 2 of a usage error.
    if (!read) {
        std::fprintf(stderr, "vellum-plot: %s: cannot read: %s\n", options.files[0].c_str(),
                     CannotReadReason(options.files[0], read).c_str());
        return 1;
    }
    WriteDrawing(drawing, stdout);
    return 0;
}

} // namespace vellum::cli
