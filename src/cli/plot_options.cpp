/*
 * Handles a plot's own options in two steps. TakePlotOption reads one option at a time into
 * PlotOptions, where a zero or empty member means not given; ApplyPlotOptions then overwrites just
 * the given fields of a station record. The order's text is checked only in the second step, the
 * other values in the first.
 */
#include "cli/plot_options.h"

#include "cli/settings_options.h"

#include <charconv>

namespace vellum::cli {

bool TakePlotOption(const std::vector<std::string>& args, size_t& i, PlotOptions& options, std::string& error)
{
    // Bound to the element, not to the index: after ++i it still names the option, which the later
    // comparisons and error texts need.
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--wait-limit") {
        double seconds = 0;
        const std::string value = hasValue ? args[++i] : std::string();
        const auto r = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // The end pointer rejects "10s", where parsing stops at the s; !(seconds > 0) rejects NaN
        // along with zero and negatives.
        if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || !(seconds > 0)) {
            error = "--wait-limit needs a number of seconds above 0";
            return false;
        }
        options.waitLimitSeconds = seconds;
    } else if (arg == "--encoding" || arg == "--pe-base") {
        const std::string value = hasValue ? args[++i] : std::string();
        OutputEncoding encoding;
        if (arg == "--encoding" && EncodingChoice::Parse(value, encoding)) {
            options.encoding = encoding;
        } else if (arg == "--pe-base" && (value == "64" || value == "32")) {
            options.peBase = value == "32" ? 32 : 64;
        } else {
            error = arg == "--encoding" ? "--encoding is classic, compact or pe" : "--pe-base is 64 or 32";
            return false;
        }
    } else if (arg == "--order") {
        if (!hasValue) {
            error = "--order needs a value";
            return false;
        }
        options.order = args[++i];
    } else if (arg == "--flow") {
        FlowChoice flow;
        if (!ParseFlowOption(hasValue ? args[++i] : std::string(), flow)) {
            error = "--flow is none, cts-rts, cts-dtr, dsr-rts, dsr-dtr, xon-xoff, buffer-query or enq-ack";
            return false;
        }
        options.flow = flow;
    } else {
        return false;
    }
    return true;
}

bool ApplyPlotOptions(const PlotOptions& options, StationRecord& station, std::string& error)
{
    // The order can fail, so it goes first: a bad one returns before encoding, handshake or flow
    // control is changed.
    if (!ApplyOrderOption(options.order, station.order, error)) return false;
    if (options.encoding) station.encoding.encoding = *options.encoding;
    if (options.peBase != 0) station.encoding.peBase = options.peBase;
    if (options.flow) {
        // Any --flow replaces the handshake, so xon-xoff also clears a recorded one, while enq-ack
        // brings -1 and keeps the recorded line mode.
        station.handshake = options.flow->handshake;
        if (options.flow->flowControl >= 0) station.settings.flowControl = options.flow->flowControl;
    }
    return true;
}

} // namespace vellum::cli
