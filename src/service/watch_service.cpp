/*
 * Runs one station's watch loop from start to cancel signal. Names told by the arrival watch, and
 * files reclaimed from dead stations, go through one queue; each is claimed by a rename, then
 * plotted by the plotter it is given while a journal notes how far it got. The journal on disk
 * links the steps: each attempt reads it to find its first block, and a stopped attempt rewrites
 * it before the next try or before the file goes back. Everything told goes through the event
 * sink, save a failure to start.
 */
#include "service/watch_service.h"

#include "output/cancel_signals.h"
#include "output/plot_pace.h"
#include "service/station_claims.h"
#include "station/plot_history.h"
#include "station/plot_journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <poll.h>
#include <sys/stat.h>

namespace vellum {

namespace {

using Clock = std::chrono::steady_clock;

// The service's progress: a line as each block starts, one when the plotter holds the line, and
// false once a cancel signal has come (a second one also gives up the end commands).
class ServiceProgress final : public PlotProgress {
public:
    ServiceProgress(const WatchEventSink& s, std::string n, int c, int firstCopy)
        : say(s), name(std::move(n)), copies(c), copyOffset(firstCopy)
    {}

    bool SetFileCount(int) override { return Going(); }
    bool SetFileIndex(int index) override
    {
        // Counts within this job, which after a resume leaves out the finished copies; with
        // copyOffset 1, index 1 of 3 copies is told as copy 2/3.
        file = index;
        return Going();
    }
    bool SetFileName(const std::string&) override { return Going(); }
    bool SetBlockCount(int) override { return Going(); }
    bool SetBlockIndex(int) override { return Going(); }
    bool SetBlockNumber(int number) override
    {
        if (number > 0 && Going()) {
            std::string line = "plotting " + name + " copy " + std::to_string(copyOffset + file) + "/" +
                               std::to_string(copies) + " block " + std::to_string(number);
            if (!left.empty()) line += " left " + left;
            say(line);
        }
        return Going();
    }
    bool SetPointCount(int) override { return Going(); }
    bool SetPointIndex(int) override { return Going(); }
    bool PlotterHeld(uint64_t heldMs, bool ending) override
    {
        // The first signal ends the drawing but lets the end commands wait on a held line; only a
        // second one gives those up too.
        if (ending ? CancelSignalCount() >= 2 : CancelSignalCount() != 0) return false;
        // One line per 30 s step of a hold: told at 2000 ms (step 0), silent until 30000 ms (step
        // 1), then again at 60000 ms.
        const uint64_t step = heldMs / kTellHoldEveryMs;
        if (heldMs >= 2000 && step != toldHold) {
            toldHold = step;
            say("held " + name + ": the plotter has taken nothing for " + std::to_string(heldMs / 1000) + " s" +
                (ending ? " (the end commands)" : ""));
        }
        return true;
    }
    void SetTimeLeft(int64_t seconds) override { left = DurationText(seconds); }

private:
    static constexpr uint64_t kTellHoldEveryMs = 30000;
    static bool Going() { return CancelSignalCount() == 0; }

    const WatchEventSink& say;
    const std::string name;
    const int copies;
    const int copyOffset; // copies done before this job's first item
    int file = 0;
    std::string left;
    // A step that no hold reaches, so that step 0 differs from it and the first hold is told.
    uint64_t toldHold = ~uint64_t(0);
};

// Owns the watch, the claims and the queue for one run. Options, plotter and sink are kept by
// reference and must outlive it.
class Service {
public:
    Service(const WatchOptions& o, WatchPlotter& p, const WatchEventSink& s)
        : options(o), plotter(p), say(s), watch(o.folder, o.arrival), claims(o.folder, o.station, o.deadAfterSeconds)
    {}

    int Run()
    {
        std::string error;
        // Claims are opened only once the folder can be watched; error holds the reason of
        // whichever of the two failed.
        if (!watch.Start(error) || !claims.Open(error)) {
            std::fprintf(stderr, "vellum-plot: cannot watch %s\n", error.c_str());
            return 3;
        }
        say("watching " + options.folder + " as station " + options.station + " (" +
            (watch.Inotify()
                 ? std::string("inotify")
                 : "listing every " + Seconds(options.arrival.listEverySeconds) + ": " + watch.WhyListing()) +
            (claims.Locks() ? "" : "; no locks on this file system, heartbeats only") + ")");
        // What a run of this station that did not end left claimed comes first.
        for (const std::string& name : claims.Held())
            if (!Job(name)) return 0;
        while (CancelSignalCount() == 0) {
            // nextReclaim starts at the clock's epoch, so the first pass reclaims at once.
            if (Clock::now() >= nextReclaim) Reclaim();
            // With work queued the wait only collects what has arrived; with none it ends after a
            // second at most, so that Reclaim gets its turn, or sooner on a cancel signal.
            const int waitMs = queue.empty() ? 1000 : 0;
            for (const std::string& name : watch.Wait(waitMs, CancelSignalFd())) {
                say("arrived " + name);
                queue.push_back(name);
            }
            if (queue.empty()) continue;
            const std::string name = queue.front();
            queue.pop_front();
            // Forgotten before the claim, so that the file is told again if another station gives
            // it back. A reclaimed name can also be told by the watch and so be queued twice; the
            // second claim then finds the file gone and is passed over.
            watch.Forget(name);
            // Another station may have been quicker.
            if (!claims.Claim(name)) continue;
            say("claimed " + name);
            if (!Job(name)) break;
        }
        // Names still queued are not claimed; their files lie in the folder, so there is nothing
        // to give back.
        say("stopped");
        return 0;
    }

private:
    static std::string Seconds(double s)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g s", s);
        return buf;
    }

    static std::string Tenths(double s)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f s", s);
        return buf;
    }

    void Reclaim()
    {
        nextReclaim = Clock::now() + std::chrono::seconds(1);
        for (const StationClaims::Reclaimed& r : claims.ReclaimDead()) {
            say("reclaimed " + r.name + " from station " + r.station);
            // Ahead of the new arrivals, as these plots may already be partly done.
            queue.push_front(r.name);
        }
    }

    // The journal of the job to run for the claimed file: the one it has, when it names this file
    // as it is, else a new one of every copy whole.
    PlotJournal JobJournal(const std::string& name)
    {
        const std::string path = claims.ClaimedPath(name);
        PlotJournal journal;
        struct stat st {};
        if (ReadJournal(claims.JournalPath(), journal) && ::stat(path.c_str(), &st) == 0) {
            const JournalEntry& e = journal.entries[size_t(journal.entry)];
            const int64_t modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            const size_t slash = e.item.path.rfind('/');
            // Only the base name is compared, since the journal may come from another station's
            // claim folder. A rename keeps size and time; if either differs the content may have
            // changed, and the old block numbers would no longer fit it.
            if (e.item.path.substr(slash == std::string::npos ? 0 : slash + 1) == name && e.size == st.st_size &&
                e.modifiedNs == modifiedNs) {
                // Each copy's entry may still name the folder of the station that began it, where
                // the file no longer is.
                for (JournalEntry& entry : journal.entries) entry.item.path = path;
                // Blocks and copies are kept from 0 and told from 1: firstBlock 4 with entry 1 of
                // 3 reads "block 5 of copy 2/3".
                say("resumed " + name + " at block " + std::to_string(ItemsToResume(journal)[0].firstBlock + 1) +
                    " of copy " + std::to_string(journal.entry + 1) + "/" + std::to_string(journal.entries.size()));
                return journal;
            }
        }
        // Drops what a journal that did not match has left in here.
        journal = PlotJournal();
        journal.program = "watch";
        journal.startedNs = NowNs();
        for (const PlotItem& item : plotter.WholeDrawing(path, options.copies))
            journal.entries.push_back(JournalEntryFor(item));
        return journal;
    }

    // Plots the claimed file until it is done, failed or given back; false after a cancel signal.
    bool Job(const std::string& name)
    {
        const std::string path = claims.ClaimedPath(name);
        // Described while the file is still at this path; by the time Record needs it, Finish may
        // have moved it.
        const HistoryFile described = DescribeFile(path);
        for (;;) {
            // Read afresh on each attempt, so that after a line failure the place Restart wrote is
            // where the next one begins.
            const PlotJournal journal = JobJournal(name);
            const std::vector<PlotItem> items = ItemsToResume(journal);
            jobItem = journal.entries[0].item;
            ServiceProgress shown(say, name, int(journal.entries.size()), journal.entry);
            JournalingProgress progress(shown, journal, claims.JournalPath(), [this](const std::string& error) {
                say("journal not written: " + error + "; a crash now would plot the file again from its start");
            });
            const int64_t startNs = NowNs();
            const WatchJobResult result = plotter.Plot(items, progress);
            const double seconds = double(NowNs() - startNs) / 1e9;
            const int blocks = BlocksDone(items, result);
            // Must come before the switch: GiveBack turns this journal into the resume record, and
            // a retry reads it. After the other two outcomes Finish removes it.
            if (result.kind == WatchJobResult::Kind::kLineFailed || result.kind == WatchJobResult::Kind::kCancelled)
                Restart(progress.Journal(), journal.entry, items, result);
            switch (result.kind) {
            case WatchJobResult::Kind::kPlotted:
            case WatchJobResult::Kind::kFailed: {
                const bool plotted = result.kind == WatchJobResult::Kind::kPlotted;
                std::string movedTo, error;
                if (!claims.Finish(name, plotted, result.reason, movedTo, error))
                    say("cannot move " + name + ": " + error);
                Record(described, result, blocks, seconds, plotted ? "plotted" : "failed");
                say(plotted ? "done " + name + " -> " + movedTo + " (" + std::to_string(blocks) + " blocks, " +
                                  std::to_string(result.bytes) + " bytes, " + Tenths(seconds) + ")"
                            : "failed " + name + ": " + result.reason + " -> " + movedTo);
                return true;
            }
            case WatchJobResult::Kind::kCancelled: return Stop(name, described, result, blocks, seconds);
            case WatchJobResult::Kind::kLineFailed:
                // Only when bytes went out, so that retries on a dead line do not fill the
                // history.
                if (result.bytes > 0) Record(described, result, blocks, seconds, "stopped");
                say("line failed: " + result.reason + "; " + name + " waits for the line (trying again every " +
                    Seconds(options.lineRetrySeconds) + ")");
                // An empty result, because this attempt is already recorded just above.
                if (!PauseForLine()) return Stop(name, described, WatchJobResult{}, 0, 0);
                break;
            }
        }
    }

    // Gives the file back after a cancel signal; false, so the service stops.
    bool Stop(const std::string& name, const HistoryFile& described, const WatchJobResult& result, int blocks,
              double seconds)
    {
        if (result.bytes > 0) Record(described, result, blocks, seconds, "cancelled");
        std::string error;
        if (claims.GiveBack(name, error))
            say("stopped " + name + ": back in the queue");
        else
            say("cannot give " + name + " back: " + error);
        // False even when giving back failed; the file then stays in the claim folder, where Held
        // finds it at this station's next start.
        return false;
    }

    // Waits the retry time; false when a cancel signal came.
    bool PauseForLine()
    {
        const auto until = Clock::now() + std::chrono::milliseconds(int64_t(options.lineRetrySeconds * 1000));
        while (CancelSignalCount() == 0 && Clock::now() < until) {
            // The signal's descriptor cuts the wait short; the 200 ms limit lets the loop look at
            // the time again.
            pollfd p{CancelSignalFd(), POLLIN, 0};
            ::poll(&p, 1, 200);
        }
        return CancelSignalCount() == 0;
    }

    // The blocks of the job whose bytes went out whole.
    static int BlocksDone(const std::vector<PlotItem>& items, const WatchJobResult& result)
    {
        const bool whole = result.kind == WatchJobResult::Kind::kPlotted;
        const size_t finished = whole ? items.size() : std::min(result.finished, items.size());
        int blocks = 0;
        // lastBlock is counted in: firstBlock 4 to lastBlock 9 makes 6 blocks.
        for (size_t i = 0; i < finished; ++i) blocks += items[i].lastBlock - items[i].firstBlock + 1;
        // stoppedBlock counts from 1 and firstBlock from 0: stopped at 8 after starting from
        // firstBlock 4, blocks 5, 6 and 7 are done, 8 - 1 - 4 = 3. A stop at or before the first
        // block counts as none.
        if (!whole && finished < items.size() && result.stoppedBlock > 0)
            blocks += std::max(0, result.stoppedBlock - 1 - items[finished].firstBlock);
        return blocks;
    }

    // After a plot that stopped, the journal names where the job says to start again, which
    // counts what the line may still have held.
    void Restart(PlotJournal journal, int startEntry, const std::vector<PlotItem>& items, const WatchJobResult& result)
    {
        // With every item finished there is no block left to name, so the journal stays as it is.
        if (result.finished >= items.size()) return;
        // finished counts from the job's first item, not from the first copy: startEntry 1 with 1
        // finished gives entry 2, the third copy.
        journal.entry = startEntry + int(result.finished);
        // Without a stopped block the item starts again at its own first block, raised by 1
        // because the journal counts blocks from 1.
        journal.block = result.stoppedBlock > 0 ? result.stoppedBlock : items[result.finished].firstBlock + 1;
        std::string error;
        if (!WriteJournal(claims.JournalPath(), journal, error)) say("journal not written: " + error);
    }

    void Record(const HistoryFile& described, const WatchJobResult& result, int blocks, double seconds,
                const char* outcome)
    {
        HistoryRecord record;
        record.whenNs = NowNs() - int64_t(seconds * 1e9);
        record.station = options.station;
        record.program = "watch";
        record.file = described;
        // The history names the file where it arrived: FOLDER/.claimed/a/x.plt is recorded as
        // FOLDER/x.plt.
        record.file.path = options.folder + "/" + described.path.substr(described.path.rfind('/') + 1);
        record.settings = plotter.StreamSettings(jobItem);
        record.blocks = blocks;
        record.bytes = result.bytes;
        record.seconds = seconds;
        record.outcome = outcome;
        record.reason = result.reason;
        std::string error;
        // A history that cannot be written is only told; the job's outcome stands.
        if (!AppendHistory(options.historyPath, record, error)) say("history not written: " + error);
    }

    const WatchOptions& options;
    WatchPlotter& plotter;
    const WatchEventSink& say;
    ArrivalWatch watch;
    StationClaims claims;
    std::deque<std::string> queue;
    Clock::time_point nextReclaim;
    PlotItem jobItem; // the whole drawing of the job under way, as its settings are told
};

} // namespace

int RunWatchService(const WatchOptions& options, WatchPlotter& plotter, const WatchEventSink& say)
{
    // The service is gone once this statement ends, and with it the heartbeat thread and the lock
    // on the claim folder.
    return Service(options, plotter, say).Run();
}

} // namespace vellum
