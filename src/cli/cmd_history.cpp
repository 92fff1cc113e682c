// vellum-plot history: the plots of the history, one row each.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "station/plot_history.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vellum::cli {

namespace {

const char* const kUsage =
    "Usage: vellum-plot history [--since DATE]\n"
    "Prints the history of plots ($XDG_DATA_HOME/vellum/history.jsonl, else\n"
    "~/.local/share/vellum/history.jsonl: one JSON line per job of watch, plot and the window's\n"
    "Plot and Save) as a table, oldest first.\n\n"
    "  --since DATE        only the jobs from DATE on: YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], local\n"
    "                      time (UTC with a final Z)\n";

std::string Fixed(double seconds)
{
    // One decimal is enough for the SECONDS column: 12.34 is shown as "12.3".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", seconds);
    return buf;
}

} // namespace

int RunHistory(const CommandArgsList& args)
{
    // The smallest possible time stands for "no limit", so without --since no record is too old.
    int64_t sinceNs = INT64_MIN;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] != "--since") return UsageError(kUsage, "unknown argument " + args[i]);
        // ++i steps onto the date and the size test guards the read when --since comes last. Given
        // twice, the later date replaces the earlier one.
        if (++i >= args.size() || !ParseDateTime(args[i], sinceNs))
            return UsageError(kUsage, "--since needs a date, YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS]");
    }
    std::vector<HistoryRecord> records;
    std::string error;
    const std::string path = DefaultHistoryPath();
    if (!ReadHistory(path, sinceNs, records, error)) {
        std::fprintf(stderr, "vellum-plot: cannot read the history %s\n", error.c_str());
        return 3;
    }
    // The heading is an ordinary row, so it takes part in the widths and is printed by the same
    // loop. With no records it is the only line printed. A new column needs an entry both here and
    // in the rows added below, at the same place.
    std::vector<std::vector<std::string>> rows = {
        {"WHEN", "STATION", "PROGRAM", "OUTCOME", "BLOCKS", "BYTES", "SECONDS", "FILE", "REASON"}};
    for (const HistoryRecord& r : records)
        rows.push_back({LocalTimeText(r.whenNs), r.station, r.program, r.outcome, std::to_string(r.blocks),
                        std::to_string(r.bytes), Fixed(r.seconds), BaseName(r.file.path), r.reason});
    // Each width is the longest cell of its column over all rows, heading included, so the
    // subtraction in the padding below cannot go under zero. With a widest cell of 9, a cell of 4
    // gets 9 - 4 + 2 = 7 spaces.
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            // The last column is not padded, so lines end with their text.
            line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // With an empty REASON the line would end in the padding of the FILE column, which is why
        // trailing spaces are taken off before printing.
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

} // namespace vellum::cli
