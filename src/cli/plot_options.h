#pragma once
// The options of a plot that change the station record for one run, or say how long to wait for
// the plotter: --encoding, --pe-base, --order, --flow and --wait-limit. vellum-plot plot takes
// them; another command that plots as it does takes them the same way.
#include "cli/flow_option.h"
#include "output/output_encoding.h"
#include "station/station_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellum::cli {

struct PlotOptions {
    double waitLimitSeconds = 0;            // 0: wait as long as the plotter holds
    std::optional<OutputEncoding> encoding; // none: the record's
    int peBase = 0;                         // 0: the record's
    std::string order;                      // empty: the record's
    std::optional<FlowChoice> flow;         // none: the record's
};

// Takes args[i], and the value after it, when it is one of these options: true with i on the last
// argument taken. False when it is none of them, or with error set when its value is missing or
// makes no sense.
bool TakePlotOption(const std::vector<std::string>& args, size_t& i, PlotOptions& options, std::string& error);

// The options given in place of the record's encoding, order, handshake and flow control; false,
// with error set, for an order that is neither drawn nor short.
bool ApplyPlotOptions(const PlotOptions& options, StationRecord& station, std::string& error);

} // namespace vellum::cli
