// vellum-plot info: what the plot list computes for each file's row.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "model/block_layout.h"
#include "model/plot_size.h"
#include "model/units.h"
#include "output/plot_estimate.h"
#include "readers/extended/garment_pattern.h"
#include "readers/extended/passed_over.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vellum::cli {

namespace {

// Describes the row that RunInfo, PrintEstimate and PrintGarmentPattern print piece by piece; a
// field changed in one of them has to be changed here too.
const std::string kUsage = std::string("Usage: vellum-plot info [--rotate] [--mirror] [--estimate] [SETTINGS OPTIONS] "
                                       "FILE...\n"
                                       "Prints one line per file, fields separated by tabs:\n"
                                       "  NAME blocks=T strips=S per_strip=B size_mm=WxH polylines=P points=N\n"
                                       "for the drawing turned by 90 degrees and mirrored as asked and moved to\n"
                                       "the origin. With --estimate the line goes on with what plotting all its\n"
                                       "blocks would take with the settings, the user's output encoding and the\n"
                                       "order: paper_mm=L pen_down_m=D pen_up_m=U lifts=K stream_bytes=Z. A file that\n"
                                       "cannot be read prints NAME error=cannot read; one that changed while it\n"
                                       "was read, error=changed while read; a DXF that ends inside a section,\n"
                                       "error=cut short; one that asks for more than a drawing may hold,\n"
                                       "error=too large: the file asks for N points or error=nested deeper than\n"
                                       "16; a drawing too large for a plotter, error=too large to plot: WHY.\n"
                                       "With the classic reading a last field passed_over=NAMES lists what only\n"
                                       "the extended reading draws (e.g. PE,SC or LWPOLYLINE,INSERT).\n"
                                       "With the extended reading a garment pattern (AAMA or ASTM DXF) ends\n"
                                       "with units=mm|inch pieces=N sizes=S1,S2,...\n\n"
                                       "  --rotate            turn the drawings by 90 degrees\n"
                                       "  --mirror            mirror the drawings top to bottom\n"
                                       "  --estimate          add the paper, pen travel, lifts and bytes of the plot\n"
                                       "                      (runs the plot job: as long as writing the plot file)\n"
                                       "  --order drawn|short the order of each block's lines the estimate takes\n"
                                       "                      (default: the user's choice)\n") +
                           kSettingsOptionsUsage;

void PrintGarmentPattern(const GarmentPattern& pattern)
{
    // Also called for files that were not scanned, with a default GarmentPattern, and relies on
    // that one not being recognised. The fields start with a tab because they continue a row
    // already begun.
    if (!pattern.Recognised()) return;
    std::printf("\tunits=%s\tpieces=%d\tsizes=%s", GarmentUnitsName(pattern).c_str(), pattern.Pieces(),
                JoinNames(pattern.Sizes()).c_str());
}

// What plotting all the drawing's blocks would take, found by running the plot job into a counter.
// The drawing is already turned and at the origin, so the job takes it as it is.
void PrintEstimate(CPolylineArray drawing, const std::string& path, int blocks, const PlotterSettings& settings,
                   const EncodingChoice& encoding, TravelOrder order)
{
    // Stands in for the loading of a file: the job gets the drawing in memory, and the path serves
    // only as its name. The drawing is moved out, so this can deliver it once, which suits the
    // single PlotItem below.
    const auto handOver = [&drawing](const std::string&, CPolylineArray& d) {
        d = std::move(drawing);
        return true;
    };
    // The block range counts from 0 and includes its end: 3 blocks are 0 to 2. Without blocks the
    // end would be -1, so the job is not run and the default estimate is printed.
    const PlotEstimate estimate =
        blocks > 0 ? EstimatePlot(settings, {PlotItem{path, 0, blocks - 1}}, handOver, encoding, order)
                   : PlotEstimate{};
    // Paper is rounded to the nearest millimetre, so 1.2346 m prints as 1235; the pen travel stays
    // in metres with two decimals. The resolution must be the one the drawing was read with, or
    // the lengths come out wrong.
    std::printf("\tpaper_mm=%lld\tpen_down_m=%.2f\tpen_up_m=%.2f\tlifts=%lld\tstream_bytes=%llu",
                static_cast<long long>(
                    std::llround(UnitsToMetres(static_cast<double>(estimate.paperUnits), settings.resolution) * 1000)),
                UnitsToMetres(estimate.penDownUnits, settings.resolution),
                UnitsToMetres(estimate.penUpUnits, settings.resolution), static_cast<long long>(estimate.lifts),
                static_cast<unsigned long long>(estimate.streamBytes));
}

} // namespace

int RunInfo(const CommandArgsList& args)
{
    CommandArgs options;
    std::string error;
    if (!ParseCommandArgs(args, CommandSpec{{"--estimate"}, {"--order"}}, options, error))
        return UsageError(kUsage.c_str(), error);
    if (options.help) {
        std::fputs(kUsage.c_str(), stdout);
        return 0;
    }
    if (options.files.empty()) return UsageError(kUsage.c_str(), "no file given");
    Session session;
    if (!session.Open(options.settings, error)) return UsageError(kUsage.c_str(), error);

    std::string orderName;
    // --order is the only value option declared above, so the option's name need not be compared;
    // the last one given counts, and the name stays empty when there is none.
    for (const auto& [option, value] : options.values) orderName = value;
    // Starts as the station's own order, which ApplyOrderOption is then given to change. It is
    // checked even without --estimate, so a wrong name is a usage error before any row is printed.
    TravelOrder order = session.Station().order;
    if (!ApplyOrderOption(orderName, order, error)) return UsageError(kUsage.c_str(), error);
    const EncodingChoice encoding = session.Station().encoding;

    const PlotterSettings& settings = session.Settings();
    // One file that fails sets this to 1 and the loop goes on, so the other files still get their
    // rows and the exit status tells of the failure.
    int status = 0;
    for (const std::string& path : options.files) {
        const std::string name = BaseName(path);
        // What the classic reading leaves out that the extended one would draw. The HP-GL reader
        // names it in its own pass; a DXF file is looked through before it is read, for that and for
        // the pieces of a garment pattern, so the file and the drawing are never held at once.
        const bool classic = session.Context().reading == Reading::Classic;
        const bool dxf = DrawingFileKind(path) == DrawingKind::kDxf;
        std::vector<std::string> passedOver;
        if (classic && dxf) passedOver = ClassicPassesOver(path, true);
        // The scan is made for the extended reading of a DXF only; in the other cases the pattern
        // stays empty and adds no fields to the row.
        const GarmentPattern garment = !classic && dxf ? ScanGarmentPattern(path) : GarmentPattern{};
        // Declared inside the loop, so one file's drawing is released before the next is read. The
        // origin flag is fixed to true, because the sizes and blocks below are meant for the moved
        // drawing.
        CPolylineArray drawing;
        const DrawingRead read = LoadDrawing(path, session, options.rotate, options.mirror, true, drawing,
                                             classic && !dxf ? &passedOver : nullptr);
        if (!read) {
            // An error row is complete with its own newline and has no further fields. The short
            // reason goes into the row, the fuller one to standard error.
            std::printf("%s\terror=%s\n", name.c_str(), ErrorField(read).c_str());
            std::fprintf(stderr, "vellum-plot: cannot read %s: %s\n", path.c_str(),
                         CannotReadReason(path, read).c_str());
            status = 1;
            continue;
        }
        // The plot job refuses such a drawing before it sends any of it; the row says why.
        if (const SizeRefusal refusal = CheckPlotSize(drawing, settings)) {
            const std::string why = RefusalText(refusal);
            std::printf("%s\terror=%s\n", name.c_str(), why.c_str());
            std::fprintf(stderr, "vellum-plot: cannot plot %s: %s\n", path.c_str(), why.c_str());
            status = 1;
            continue;
        }
        // Block length and width are converted to plotter units first, the same units as the
        // drawing's points; millimetres come back only when the row is printed.
        const BlockLayout layout = LayOutBlocks(drawing, BlockLengthUnits(settings), BlockWidthUnits(settings));
        const int blocks = layout.blocks, strips = layout.strips, perStrip = layout.blocksPerStrip;
        const int32_t extentX = layout.extentX, extentY = layout.extentY;
        // Summed in a wider type than one polyline's count, since the total over many polylines
        // may pass the range of an int.
        long long points = 0;
        for (const CPolyline& line : drawing.Polylines()) points += line.GetCount();
        // The row is left open, without a newline, for the optional fields. The casts cut
        // fractions off rather than round them: 499.9 mm would show as 499.
        std::printf("%s\tblocks=%d\tstrips=%d\tper_strip=%d\tsize_mm=%dx%d\tpolylines=%d\tpoints=%lld", name.c_str(),
                    blocks, strips, perStrip, static_cast<int>(UnitsToMillimetres(extentX, settings.resolution)),
                    static_cast<int>(UnitsToMillimetres(extentY, settings.resolution)), drawing.GetCount(), points);
        // Moves the drawing away to spare a copy of it, so its counts had to be printed before
        // this; nothing after this line may use the drawing.
        if (options.Has("--estimate")) PrintEstimate(std::move(drawing), path, blocks, settings, encoding, order);
        if (!passedOver.empty()) std::printf("\tpassed_over=%s", JoinNames(passedOver).c_str());
        PrintGarmentPattern(garment);
        // Ends the row here, after the optional fields, so each file has one line whichever of
        // them were printed.
        std::putchar('\n');
    }
    return status;
}

} // namespace vellum::cli
