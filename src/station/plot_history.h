#pragma once
// The history of plots: one JSON line per job in $XDG_DATA_HOME/vellum/history.jsonl (else
// ~/.local/share/vellum/history.jsonl), appended by the folder watcher, vellum-plot plot and the
// window's Plot and Save. A line is written with one write() on a file opened for appending, so
// lines of several programs do not mix.
#include "output/plot_job.h"
#include "station/json_text.h"
#include "station/station_record.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vellum {

// What a history line says about the file plotted, taken before it was plotted.
struct HistoryFile {
    std::string path;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    std::string sha256; // of the content, in hex; empty when it could not be read
};

struct HistoryRecord {
    int64_t whenNs = 0;  // the start of the job, nanoseconds since the epoch (UTC)
    std::string station; // --station, else the host name
    std::string program; // "watch", "plot", "window"
    HistoryFile file;
    JsonValue settings = JsonValue::Object(); // what shapes the stream: language, factors, blocks, ...
    int blocks = 0;                           // blocks whose bytes went out whole, copies counted
    uint64_t bytes = 0;                       // bytes the channel took
    double seconds = 0;
    std::string outcome; // "plotted", "failed", "cancelled", "stopped"
    std::string reason;  // why, when not plotted

    JsonValue ToJson() const;
    static bool FromJson(const JsonValue& value, HistoryRecord& record);
};

// What shapes the stream of a plot of item with the record: language, resolution, factors,
// block size and frames, encoding, order and reading, the block range, turn and mirror.
JsonValue StreamSettingsOf(const StationRecord& record, const PlotItem& item);

// The folder of the user's data for the program: $XDG_DATA_HOME/vellum, else ~/.local/share/vellum.
std::string UserDataFolder();
std::string DefaultHistoryPath();
// Makes the folders above the file at path where they are missing; false (errno set) when it cannot.
bool MakeFoldersFor(const std::string& path);

// The size, time and SHA-256 of the file at path (size -1 when it cannot be looked at).
HistoryFile DescribeFile(const std::string& path);

// Appends the record as one line, making the folder when it is missing; false with the system's
// reason in error when it cannot.
bool AppendHistory(const std::string& historyPath, const HistoryRecord& record, std::string& error);

// The records of the history from sinceNs on, oldest first; lines that are not records are
// passed over. False with the reason when the file exists but cannot be read.
bool ReadHistory(const std::string& historyPath, int64_t sinceNs, std::vector<HistoryRecord>& records,
                 std::string& error);

// "2026-12-19T19:52:03.250000000Z".
std::string IsoTimeUtc(int64_t whenNs);
// "2026-12-19 20:52:03" in the local time zone, as the history table shows it.
std::string LocalTimeText(int64_t whenNs);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" in the local time zone, or
// in UTC with a final "Z"; false otherwise.
bool ParseDateTime(const std::string& text, int64_t& whenNs);

int64_t NowNs();

} // namespace vellum
