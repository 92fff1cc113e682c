#pragma once
// The history lines of a plot session's job: one per entry of its list, each with the entry's
// file as it was before the job, its settings, the blocks of it that went out whole, and how it
// ended. bytes and seconds are the whole job's (the line says how many entries shared them).
#include "station/plot_history.h"
#include "station/plot_session.h"

#include <string>
#include <vector>

namespace vellum {

class JobHistory {
public:
    // Describes the entries' files (size, time, content hash) now, before the job reads them.
    JobHistory(std::string program, std::string station, const std::vector<PlotItem>& items);

    // The ItemFinished to give the session, so the lines know which entries reached the plotter.
    ItemFinished Finished();

    // Appends the job's lines. False with the reason when the history cannot be written.
    bool Append(const std::string& historyPath, const StationRecord& record, const PlotSessionResult& result,
                std::string& error) const;

private:
    const std::string program;
    const std::string station;
    const std::vector<PlotItem> items;
    std::vector<HistoryFile> files;
    std::vector<bool> finished;
    const int64_t startNs;
};

// The host name, the station's name where none is given.
std::string HostStationName();

} // namespace vellum
