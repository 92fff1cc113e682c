/*
 * Follows a plot job from before it starts until it ends, then writes one history line for each
 * entry of its list. The constructor notes the time and describes the files, the callback from
 * Finished marks entries while the session runs, and Append joins those marks with the session's
 * result. Entries are known by their place in the list throughout.
 */
#include "station/job_history.h"

#include "station/plot_reasons.h"

#include <unistd.h>

namespace vellum {

// The clock starts before the files are hashed below, so hashing counts in the job's seconds.
// items, files and finished share one index.
JobHistory::JobHistory(std::string p, std::string s, const std::vector<PlotItem>& list)
    : program(std::move(p)), station(std::move(s)), items(list), finished(list.size(), false), startNs(NowNs())
{
    for (const PlotItem& item : items) files.push_back(DescribeFile(item.path));
}

// The callback holds this object's address, so the JobHistory must outlive every use of it.
ItemFinished JobHistory::Finished()
{
    // The job reports the session's own copy of each item; entries are told apart by place.
    return [this, next = size_t(0)](const PlotItem& item) mutable {
        // The search only moves forward. With the same drawing listed twice, the first call marks
        // entry 0 and the second entry 1; a skipped entry is passed over and stays unmarked.
        for (; next < items.size(); ++next) {
            const PlotItem& e = items[next];
            if (e.path == item.path && e.firstBlock == item.firstBlock && e.lastBlock == item.lastBlock) {
                finished[next++] = true;
                return;
            }
        }
    };
}

bool JobHistory::Append(const std::string& historyPath, const StationRecord& record, const PlotSessionResult& result,
                        std::string& error) const
{
    const std::string failure = result.failure.Failed() ? Why(result.failure) : std::string();
    const double seconds = double(NowNs() - startNs) / 1e9;
    bool stoppedSeen = false;
    bool written = true;
    for (size_t i = 0; i < items.size(); ++i) {
        HistoryRecord line;
        line.whenNs = startNs;
        line.station = station;
        line.program = program;
        line.file = files[i];
        line.settings = StreamSettingsOf(record, items[i]);
        line.settings.Set("entries", JsonValue::Number(double(items.size())));
        line.bytes = result.bytesHanded;
        line.seconds = seconds;
        const int whole = items[i].lastBlock - items[i].firstBlock + 1;
        // skipped and skipReasons run in step: the place where entry i is found also gives its
        // reason.
        size_t skip = 0;
        while (skip < result.skipped.size() && result.skipped[skip] != i) ++skip;
        if (finished[i]) {
            line.outcome = "plotted";
            line.blocks = whole;
        } else if (skip < result.skipped.size()) {
            line.outcome = "failed";
            line.reason = SkipText(result.skipReasons[skip]);
        } else {
            // The first entry not finished is where the job stopped; the ones after it never began.
            line.outcome =
                !stoppedSeen ? (result.outcome == PlotOutcome::kCancelled ? "cancelled" : "stopped") : "not plotted";
            // stoppedBlock is one-based and firstBlock zero-based. A stop at 5 in an entry whose
            // firstBlock is 2 gives 5 - 1 - 2 = 2 blocks that went out whole.
            if (!stoppedSeen && result.stoppedBlock > 0)
                line.blocks = std::max(0, result.stoppedBlock - 1 - items[i].firstBlock);
            line.reason = failure;
            stoppedSeen = true;
        }
        std::string why;
        // A line that fails does not keep the later ones from being tried; the first error is the
        // one reported.
        if (!AppendHistory(historyPath, line, why) && written) {
            error = why;
            written = false;
        }
    }
    return written;
}

std::string HostStationName()
{
    // One byte is held back from gethostname, which need not end a cut name with a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "station";
    return name;
}

} // namespace vellum
