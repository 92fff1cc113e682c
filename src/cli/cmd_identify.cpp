// vellum-plot identify: asks the plotter on a serial line who it is.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "output/plotter_identity.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vellum::cli {

namespace {

const std::string kUsage =
    std::string("Usage: vellum-plot identify [SETTINGS OPTIONS] [--device DEST]\n"
                "Asks the plotter on the settings' serial port (or on DEST) for its model (OI; and\n"
                "ESC.A), its buffer size (ESC.L) and its status (OS;), each with a short time limit,\n"
                "with the line's baud rate, data bits, parity and stop bits and no flow control, and\n"
                "prints what answered.\n\n"
                "  --device DEST       ask the serial device DEST (/dev/ttyUSB0) instead\n") +
    kSettingsOptionsUsage +
    "\nExit status: 0 the plotter answered, 1 nothing answered, 2 usage error, 3 the device\n"
    "could not be opened or is no serial line.\n";

// Prints the unit only behind an answer: "1024" with " bytes" gives "1024 bytes", while an empty
// answer gives "no answer" and no unit.
void PrintAnswer(const char* what, const std::string& answer, const char* unit = "")
{
    if (answer.empty())
        std::printf("  %s: no answer\n", what);
    else
        std::printf("  %s: %s%s\n", what, answer.c_str(), unit);
}

} // namespace

int RunIdentify(const CommandArgsList& args)
{
    CommandArgs options;
    std::string error;
    // --device is the one option of this command's own; it is declared as taking a value, so it
    // lands in options.values and not among the files.
    if (!ParseCommandArgs(args, CommandSpec{{}, {"--device"}}, options, error))
        return UsageError(kUsage.c_str(), error);
    if (options.help) {
        std::fputs(kUsage.c_str(), stdout);
        return 0;
    }
    if (!options.files.empty()) return UsageError(kUsage.c_str(), "unexpected argument " + options.files.front());
    StationRecord station;
    if (!ResolveStation(options.settings, station, error)) return UsageError(kUsage.c_str(), error);
    const PlotterSettings& settings = station.settings;
    PlotterChannels channels;
    std::string device;
    // A later --device replaces an earlier one. An empty value counts as none given, and the
    // settings' port is asked.
    for (const auto& [name, value] : options.values)
        if (name == "--device") device = value;
    // IdentifyPlotter asks for a device by port number. With --device the function ignores the
    // number and gives back its own copy of the name; otherwise the station record translates the
    // port. That second function holds a reference to station, which is declared before channels
    // and so outlives it.
    if (!device.empty())
        channels.deviceForPort = [device](int) { return device; };
    else
        channels.deviceForPort = [&station](int port) { return station.SerialDevice(port); };

    PlotterIdentity identity;
    // Read on success as well: its device field names the line in the output below, so
    // IdentifyPlotter has to fill it in even when nothing fails.
    ChannelFailure failure;
    if (!IdentifyPlotter(settings, channels, identity, failure)) {
        std::fprintf(stderr, "vellum-plot: cannot ask %s: %s\n", failure.device.c_str(), failure.Reason().c_str());
        return 3;
    }
    // An opened line that stays silent is a result, not a device error: it has status 1 rather
    // than 3, a plain line on standard output and the advice on standard error. One answer out of
    // the four is enough to go on.
    if (!identity.AnyAnswer()) {
        std::printf("%s: nothing answered (OI;, ESC.A, ESC.L, OS;)\n", failure.device.c_str());
        std::fprintf(stderr,
                     "vellum-plot: nothing answered on %s: is the plotter on and connected, and are its baud rate, "
                     "data bits and parity those of the settings (%d baud)?\n",
                     failure.device.c_str(), settings.baudRate);
        return 1;
    }
    // From here on at least one answer came, and the questions left open are printed as "no
    // answer" beside it, so the output has the same five lines each time.
    std::printf("%s\n", failure.device.c_str());
    PrintAnswer("model (OI;)", identity.model);
    PrintAnswer("identification (ESC.A)", identity.identification);
    PrintAnswer("buffer (ESC.L)", identity.bufferSize, " bytes");
    PrintAnswer("status (OS;)", identity.status);
    return 0;
}

} // namespace vellum::cli
