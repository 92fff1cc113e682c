#pragma once
// Which drawings have arrived in a folder: a file counts once it is a drawing by its extension
// and has stopped changing, its size and time the same for the settle time and, where inotify
// sees the folder, closed after its last write. Where inotify cannot see what others write (a
// network file system) the folder is listed at an interval instead; with inotify it is listed
// too, now and then, in case an event was lost.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellum {

struct ArrivalOptions {
    double settleSeconds = 2;
    double listEverySeconds = 2; // the interval of listing without inotify
    bool inotify = true;         // false: list at the interval even where inotify would work
};

// Whether a name is one of a drawing: .plt, .hpgl, .hgl, .hpg, .hp2 or .dxf in any case, and
// not hidden.
bool IsDrawingName(const std::string& name);

class ArrivalWatch {
public:
    ArrivalWatch(std::string folder, ArrivalOptions options);
    ~ArrivalWatch();
    ArrivalWatch(const ArrivalWatch&) = delete;
    ArrivalWatch& operator=(const ArrivalWatch&) = delete;

    // False with the system's reason when the folder cannot be listed.
    bool Start(std::string& error);
    // Whether inotify watches the folder (else it is listed at the interval).
    bool Inotify() const { return inotifyFd >= 0; }
    // Why inotify is not used, when it is not.
    const std::string& WhyListing() const { return whyListing; }

    // Waits at most timeoutMs, or until wakeFd (when not -1) is readable, and returns the names
    // that arrived since the last call, in the order they arrived. A name is told once; a file
    // that goes away and comes again is a new arrival.
    std::vector<std::string> Wait(int timeoutMs, int wakeFd);
    // Forgets a name told, so that a file coming again under it (given back by another station)
    // arrives again.
    void Forget(const std::string& name) { seen.erase(name); }

private:
    using Clock = std::chrono::steady_clock;
    struct Seen {
        int64_t size = -1;
        int64_t modifiedNs = 0;
        uint64_t inode = 0;
        Clock::time_point changed; // when size, time or inode last changed
        uint64_t order = 0;        // first seen, for arrivals in the same pass
        bool writing = false;      // inotify saw it written and not yet closed
        bool told = false;
    };

    void ReadEvents();
    void List();
    void Look(const std::string& name);
    std::vector<std::string> Settled();

    const std::string folder;
    const ArrivalOptions options;
    int inotifyFd = -1;
    std::string whyListing;
    std::map<std::string, Seen> seen;
    uint64_t nextOrder = 0;
    Clock::time_point lastListed;
};

} // namespace vellum
