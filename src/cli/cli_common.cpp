/*
 * Splits a command line into options and files, builds the station record and font from them,
 * loads drawings and puts failures into words. A command first has ParseCommandArgs sort its
 * arguments, then gives the settings to Session::Open, and passes the opened session to
 * LoadDrawing, which takes the reading, font and garment size from it. The DrawingRead that comes
 * back becomes text through CannotReadReason for standard error, or through ErrorField for a row
 * of output.
 */
#include "cli/cli_common.h"

#include "readers/extended/garment_pattern.h"
#include "readers/extended/passed_over.h"
#include "readers/file_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vellum::cli {

bool CommandArgs::Has(const std::string& flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool ParseCommandArgs(const std::vector<std::string>& args, const CommandSpec& spec, CommandArgs& out,
                      std::string& error)
{
    const auto listed = [](const std::vector<std::string>& names, const std::string& arg) {
        return std::find(names.begin(), names.end(), arg) != names.end();
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested before the option names, so after "--" even "--rotate" is a file. The length test
        // stands before arg[0]: an empty argument is not indexed, and a lone "-" counts as a file.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--rotate") {
            out.rotate = true;
        } else if (arg == "--mirror") {
            out.mirror = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (listed(spec.flags, arg)) {
            out.flags.push_back(arg);
        } else if (listed(spec.valueOptions, arg)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // arg is a reference and still names the option after ++i has moved on. The value is
            // taken as it stands, even when it begins with a dash.
            out.values.emplace_back(arg, args[++i]);
        } else if (!TakeSettingsOption(args, i, out.settings, error)) {
            // An empty error here means that TakeSettingsOption did not know the option; a text it
            // set itself, for instance about a bad value, is kept.
            if (error.empty()) error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

int UsageError(const char* usage, const std::string& message)
{
    std::fprintf(stderr, "vellum-plot: %s\n%s", message.c_str(), usage);
    return 2;
}

bool Session::Open(const SettingsOptions& options, std::string& error)
{
    garmentSize = options.size;
    // ApplyReadingOption works on the reading inside the record, so ResolveStation has to fill the
    // record first. The first step that fails ends the chain, and error keeps its text.
    if (!(ResolveStation(options, station, error) && ApplyReadingOption(options, station.reading, error) &&
          LoadFont(options, font, error)))
        return false;
    if (!garmentSize.empty() && station.reading == Reading::Classic)
        std::fprintf(stderr, "vellum-plot: --size keeps one size of a garment pattern only with --reading extended; "
                             "the classic reading draws every piece\n");
    return true;
}

namespace {

// A size the pattern lacks leaves only its pieces that name no size: said, not left to be found
// on the paper.
void WarnOfMissingSize(const std::string& path, const ReadContext& context)
{
    if (context.garmentSize.empty() || context.reading != Reading::Extended ||
        DrawingFileKind(path) != DrawingKind::kDxf)
        return;
    // An extra pass over the file, paid for only when a size is asked for, the reading is extended
    // and the file is a DXF.
    const GarmentPattern pattern = ScanGarmentPattern(path);
    const std::vector<std::string> sizes = pattern.Sizes();
    if (!pattern.Recognised() || std::find(sizes.begin(), sizes.end(), context.garmentSize) != sizes.end()) return;
    std::fprintf(stderr,
                 "vellum-plot: %s has no size %s (its sizes: %s); only its pieces that name no size are drawn\n",
                 path.c_str(), context.garmentSize.c_str(), sizes.empty() ? "none" : JoinNames(sizes).c_str());
}

} // namespace

DrawingRead LoadDrawing(const std::string& path, const Session& session, bool rotate, bool mirror, bool toOrigin,
                        CPolylineArray& drawing, std::vector<std::string>* passedOver)
{
    ReadContext context = session.Context();
    context.passedOver = passedOver;
    WarnOfMissingSize(path, context);
    // The qualified name reaches the loader of the outer namespace; a plain LoadDrawing would find
    // this function's own name first.
    return vellum::LoadDrawing(path, context, Orientation{rotate, mirror, toOrigin}, drawing);
}

std::string CannotReadReason(const std::string& path, const DrawingRead& read)
{
    if (read.refusal) return RefusalText(read.refusal);
    if (read.status == DrawingRead::kChanged) return "the file changed while it was read";
    if (read.status == DrawingRead::kCutShort) return "the file is cut short";
    // Asked last, once the read itself gave no reason: a non-zero result is a system error number
    // for strerror, zero means the file opens but was not understood.
    const int openError = OpenError(path);
    return openError != 0 ? std::strerror(openError) : "not a drawing it can read";
}

std::string ErrorField(const DrawingRead& read)
{
    // Tests in the same order as CannotReadReason but does not try the file again, so a missing
    // file and an unknown format both end as "cannot read".
    if (read.refusal) return RefusalText(read.refusal);
    if (read.status == DrawingRead::kChanged) return "changed while read";
    if (read.status == DrawingRead::kCutShort) return "cut short";
    return "cannot read";
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace vellum::cli
