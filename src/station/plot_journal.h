#pragma once
// The journal of a plot under way: the job's list (each entry with its block range, turn and
// mirror, and the size and time its file had) and the entry and block whose bytes the channel is
// taking. It is rewritten, whole, as each block starts and removed when the job ends, so one that
// is found later names a plot that did not end (a crash, a kill, a power cut) and where to start
// again: that block, whole, since its bytes may not all have reached the paper.
#include "output/plot_job.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum {

struct JournalEntry {
    PlotItem item;
    int64_t size = -1; // the file's, when the job began
    int64_t modifiedNs = 0;
};

struct PlotJournal {
    std::string program; // "watch", "plot", "window"
    int64_t startedNs = 0;
    std::vector<JournalEntry> entries;
    int entry = 0; // zero-based entry under way
    int block = 0; // one-based block number of the drawing under way; 0 before the first

    // Whether the file of entry e is still the one the job began with.
    bool SameFile(size_t e) const;
};

// The journal beside the history: $XDG_DATA_HOME/vellum/journal.json.
std::string DefaultJournalPath();

// Writes the journal in place of the old one, through a temporary file renamed over it, so a
// crash leaves the old journal or the new one whole. False with the reason in error.
bool WriteJournal(const std::string& path, const PlotJournal& journal, std::string& error);
// False when there is none or it is not a journal.
bool ReadJournal(const std::string& path, PlotJournal& journal);
void RemoveJournal(const std::string& path);

// What is left of the job a journal names: its entry under way from the block under way (the
// whole entry when none had started), and the entries after it.
std::vector<PlotItem> ItemsToResume(const PlotJournal& journal);

// The journal entry of an item, with the size and time its file has now.
JournalEntry JournalEntryFor(const PlotItem& item);

// Passes everything on to the progress it wraps and keeps the journal at path up to date: the
// entry from SetFileIndex (counted from the journal's entry under way, so a job of what is left
// of a journal keeps its numbering), the block from SetBlockNumber, written as each block starts. A
// journal that cannot be written is told once to cannotWrite and does not stop the plot.
class JournalingProgress final : public PlotProgress {
public:
    JournalingProgress(PlotProgress& inner, PlotJournal journal, std::string path,
                       std::function<void(const std::string& error)> cannotWrite);

    bool SetFileCount(int count) override { return inner.SetFileCount(count); }
    bool SetFileIndex(int index) override;
    bool SetFileName(const std::string& name) override { return inner.SetFileName(name); }
    bool SetBlockCount(int count) override { return inner.SetBlockCount(count); }
    bool SetBlockIndex(int index) override { return inner.SetBlockIndex(index); }
    bool SetBlockNumber(int number) override;
    bool SetPointCount(int count) override { return inner.SetPointCount(count); }
    bool SetPointIndex(int index) override { return inner.SetPointIndex(index); }
    bool PlotterHeld(uint64_t heldMs, bool ending) override { return inner.PlotterHeld(heldMs, ending); }
    void SetDestination(const std::string& where) override { inner.SetDestination(where); }
    void SetTimeLeft(int64_t seconds) override { inner.SetTimeLeft(seconds); }

    const PlotJournal& Journal() const { return journal; }

private:
    void Write();

    PlotProgress& inner;
    PlotJournal journal;
    const std::string path;
    const std::function<void(const std::string&)> cannotWrite;
    const int firstEntry;
    bool told = false;
};

} // namespace vellum
