// vellum-plot calibrate: plots the calibration frame, to be measured for the compensation factors.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "output/calibration_plot.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellum::cli {

namespace {

const std::string kUsage =
    std::string("Usage: vellum-plot calibrate [--along MM] [--across MM] [PLOT OPTIONS]\n"
                "Plots a frame MM long along the paper and MM across it (1000 by 500 when not given),\n"
                "with a millimetre scale at each end of both sides, with both compensating factors at 1\n"
                "and the frame in one print block. Measure the two sides and type each into the\n"
                "calculator beside its factor in the plotter settings (design size: the length asked\n"
                "for here; real size: the length measured): it fills in the factor.\n\n"
                "  --along MM          the frame's length along the paper (30 to 100000)\n"
                "  --across MM         its length across the paper (30 to 100000)\n"
                "PLOT OPTIONS are those of 'vellum-plot plot' that say where and how it goes:\n"
                "  -o OUT, --device DEST, --flow NAME, --wait-limit SECONDS and the settings options.\n"
                "Exit status as for 'vellum-plot plot'.\n");

bool ParseLength(const std::string& text, double& mm)
{
    // Parsing must use up the whole text: "500" passes, while "500mm" stops at the "m" and is
    // refused, as is an empty text. The range is tested last, on the parsed number.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), mm);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && CalibrationLengthFits(mm);
}

// Six decimals for a value that goes into a --set argument: 1 becomes "1.000000".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The frame as an HP-GL file of absolute plotter steps, which the classic reading takes as they are.
bool WriteFrame(const CPolylineArray& drawing, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "IN;";
    for (const CPolyline& line : drawing.Polylines()) {
        // Starts afresh for each polyline, so the pen travels raised to the first point and is
        // down from the second on. The points 0,0 then 400,0 then 400,200 give
        // "PU0,0;PD400,0;PD400,200;".
        const char* pen = "PU";
        for (const PlotPoint& p : line.Points()) {
            out << pen << p.x << ',' << p.y << ';';
            pen = "PD";
        }
    }
    out << "PU;";
    return static_cast<bool>(out);
}

} // namespace

// Sorts the arguments three ways: the two lengths go into frame, settings options are both parsed
// here and copied for the plot, and the plot's own options are copied with their values. It then
// writes the frame to a temporary file and hands that file and the collected arguments to RunPlot,
// whose exit status becomes its own.
int RunCalibrate(const CommandArgsList& args)
{
    CalibrationFrame frame;
    SettingsOptions settingsOptions;
    std::vector<std::string> plotArgs;
    std::string error;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage.c_str(), stdout);
            return 0;
        }
        if (arg == "--along" || arg == "--across") {
            // arg still refers to the option after ++i, so it picks the right side of the frame
            // and names the right option in the message.
            if (i + 1 >= args.size() || !ParseLength(args[++i], arg == "--along" ? frame.alongMm : frame.acrossMm))
                return UsageError(kUsage.c_str(), arg + " needs a length in millimetres from 30 to 100000");
            continue;
        }
        // TakeSettingsOption moves i to the last argument it used, so first to i inclusive is the
        // option with its value. For "--set" at 4 and its value at 5, the range copied is 4 up to
        // but not including 6.
        const size_t first = i;
        if (TakeSettingsOption(args, i, settingsOptions, error)) {
            plotArgs.insert(plotArgs.end(), args.begin() + static_cast<long>(first),
                            args.begin() + static_cast<long>(i) + 1);
            continue;
        }
        if (!error.empty()) return UsageError(kUsage.c_str(), error);
        // Here it matters only that a value follows; what it says is left to RunPlot, which gets
        // the pair unchanged.
        const bool takesValue = arg == "-o" || arg == "--device" || arg == "--flow" || arg == "--wait-limit";
        if (!takesValue) return UsageError(kUsage.c_str(), "unknown option or argument " + arg);
        if (i + 1 >= args.size()) return UsageError(kUsage.c_str(), arg + " needs a value");
        plotArgs.push_back(arg);
        plotArgs.push_back(args[++i]);
    }
    StationRecord station;
    // Resolved here although RunPlot gets the same options: the frame's steps depend on the
    // resolution, and wrong settings are reported with this command's usage before a file is
    // written.
    if (!ResolveStation(settingsOptions, station, error)) return UsageError(kUsage.c_str(), error);
    const PlotterSettings& settings = station.settings;

    std::error_code ec;
    // The process id keeps two runs at the same time from writing into, or removing, each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("vellum-calibrate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ec);
    char name[64];
    // %g drops trailing zeros: 1000 by 500 gives "calibration-1000x500.plt".
    std::snprintf(name, sizeof name, "calibration-%gx%g.plt", frame.alongMm, frame.acrossMm);
    const std::filesystem::path file = folder / name;
    if (ec || !WriteFrame(CalibrationDrawing(frame, settings.resolution), file)) {
        std::fprintf(stderr, "vellum-plot: cannot write the calibration frame into %s\n", folder.c_str());
        return 3;
    }
    // After the operator's options, so the frame is plotted as it must be.
    const PlotterSettings calibration = CalibrationSettings(settings, frame);
    // RunPlot takes nothing but arguments, so the changed settings travel as text: a factor of 1
    // becomes "--set" followed by "horzCompensation=1.000000". A setting that CalibrationSettings
    // changes and the plot needs must be listed here, or RunPlot does not learn of it.
    for (const auto& [field, value] : {std::pair{"horzCompensation", Number(calibration.horzCompensation)},
                                       {"vertCompensation", Number(calibration.vertCompensation)},
                                       {"showBlock", std::string("0")},
                                       {"blockLength", Number(calibration.blockLength)},
                                       {"blockWidth", Number(calibration.blockWidth)}})
        plotArgs.insert(plotArgs.end(), {"--set", std::string(field) + "=" + value});
    // The reading is fixed too, since WriteFrame writes for the classic one. "--" ends the
    // options, so the path behind it is taken as a file.
    plotArgs.insert(plotArgs.end(), {"--reading", "classic", "--", file.string()});
    const int status = RunPlot(plotArgs);
    // The folder can go only after RunPlot has returned, because the plot reads the frame from it.
    // A failed removal lands in ec and leaves the plot's status as it was.
    std::filesystem::remove_all(folder, ec);
    return status;
}

} // namespace vellum::cli
