#pragma once
// How several stations share one plot folder. A station claims a file by renaming it into a
// folder of its own, FOLDER/.claimed/STATION/: a rename is atomic, so of several stations only one
// gets it. For as long as it watches, the station holds a lock (fcntl) on its claim folder's
// .lock and rewrites its .heartbeat every second. A station whose lock can be taken, or where
// the file system has no locks whose heartbeat has not changed for deadAfter seconds, has died:
// its files go back to the queue, each with the journal of its plot as the record of where to
// resume (FOLDER/.resume/NAME.json), which the station that claims it next takes along.
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vellum {

// Moves from into folder under name, or under "stem.2.ext", "stem.3.ext", ... when a file of
// that name is there already, so nothing is ever replaced. The name it got, empty on failure
// (errno set).
std::string MoveWithoutReplacing(const std::string& from, const std::string& folder, const std::string& name);

class StationClaims {
public:
    StationClaims(std::string folder, std::string station, double deadAfterSeconds);
    ~StationClaims();
    StationClaims(const StationClaims&) = delete;
    StationClaims& operator=(const StationClaims&) = delete;

    // Makes the claim folder and takes its lock; false with the reason when another process
    // watches as this station, or the folder cannot be made.
    bool Open(std::string& error);
    // Whether the file system takes locks (else only the heartbeat tells a live station).
    bool Locks() const { return locks; }

    // Renames FOLDER/name into the claim folder and takes along the resume record a station left
    // for it as this station's journal; false when another station was first or it is gone.
    bool Claim(const std::string& name);
    std::string ClaimedPath(const std::string& name) const { return claimFolder + "/" + name; }
    // The journal of this station's plot under way.
    std::string JournalPath() const { return claimFolder + "/journal.json"; }
    // The drawings in the claim folder (left by a run of this station that ended without
    // finishing them), oldest first.
    std::vector<std::string> Held() const;

    // Puts a claimed file back into the queue, its journal beside as its resume record.
    bool GiveBack(const std::string& name, std::string& error);
    // Moves a claimed file into FOLDER/plotted, or FOLDER/failed with NAME.reason.txt beside
    // saying why. movedTo: where it went, relative to the folder.
    bool Finish(const std::string& name, bool plotted, const std::string& reason, std::string& movedTo,
                std::string& error);

    struct Reclaimed {
        std::string station;
        std::string name;
    };
    // Gives the files of dead stations back to the queue.
    std::vector<Reclaimed> ReclaimDead();

private:
    using Clock = std::chrono::steady_clock;
    struct Heartbeat {
        std::string text;
        Clock::time_point changed;
    };
    void Beat();
    bool StationDead(const std::string& station, int lockFd);
    void GiveBackAll(const std::string& station, std::vector<Reclaimed>& reclaimed);

    const std::string folder;
    const std::string station;
    const std::string claimFolder;
    const double deadAfterSeconds;
    int lockFd = -1;
    bool locks = true;
    std::atomic<bool> stopping{false};
    std::thread heartbeat;
    std::map<std::string, Heartbeat> others;
};

} // namespace vellum
