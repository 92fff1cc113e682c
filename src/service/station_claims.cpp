#include "service/station_claims.h"

#include "service/arrival_watch.h"
#include "station/plot_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kHeartbeatName = ".heartbeat";
constexpr auto kBeatEvery = std::chrono::milliseconds(1000);

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0775) == 0 || errno == EEXIST; }

// The names in a folder that pass the test, sorted.
std::vector<std::string> Names(const std::string& folder, bool (*wanted)(const std::string&, unsigned char type))
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* d = ::readdir(dir))
            if (wanted(d->d_name, d->d_type)) names.push_back(d->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsDrawing(const std::string& name, unsigned char) { return IsDrawingName(name); }
bool IsStationFolder(const std::string& name, unsigned char type)
{
    return name[0] != '.' && (type == DT_DIR || type == DT_UNKNOWN);
}

// A whole-file write lock on fd, without waiting: 1 taken, 0 another process holds it, -1 the
// file system takes no locks.
int TryLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0) return 1;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) text.assign(buf, size_t(n));
    ::close(fd);
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the file a journal in a claim folder is about, empty when there is none.
std::string JournalFileName(const std::string& journalPath)
{
    PlotJournal journal;
    return ReadJournal(journalPath, journal) ? BaseName(journal.entries[0].item.path) : std::string();
}

bool MoveOnce(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A file system without the no-replace rename: a hard link refuses a name in use as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // Nor hard links: look first. Only a file arriving under the same name at that moment is lost.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A rename that replaces nothing and that only one of several processes renaming the same file
// wins: where the file system has no no-replace rename, the target is looked at first.
bool RenameOnce(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string MoveWithoutReplacing(const std::string& from, const std::string& folder, const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = stem.size() == name.size() ? std::string() : name.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        if (MoveOnce(from, folder + "/" + candidate)) return candidate;
        if (errno != EEXIST) return std::string();
    }
    errno = EEXIST;
    return std::string();
}

StationClaims::StationClaims(std::string f, std::string s, double deadAfter)
    : folder(std::move(f)), station(std::move(s)), claimFolder(folder + "/.claimed/" + station),
      deadAfterSeconds(deadAfter)
{}

StationClaims::~StationClaims()
{
    stopping = true;
    if (heartbeat.joinable()) heartbeat.join();
    if (lockFd >= 0) ::close(lockFd);
}

bool StationClaims::Open(std::string& error)
{
    for (const std::string& f :
         {folder + "/.claimed", claimFolder, folder + "/.resume", folder + "/plotted", folder + "/failed"}) {
        if (!MakeFolder(f)) {
            error = f + ": " + std::strerror(errno);
            return false;
        }
    }
    const std::string lockPath = claimFolder + "/" + kLockName;
    lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) {
        error = lockPath + ": " + std::strerror(errno);
        return false;
    }
    // A station giving back the files of this one's last run holds the lock for a moment.
    int taken = 0;
    for (int attempt = 0; attempt < 30 && (taken = TryLock(lockFd)) == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    locks = taken != -1;
    struct stat st {};
    const std::string beatPath = claimFolder + "/" + kHeartbeatName;
    const bool beatFresh = !locks && ::stat(beatPath.c_str(), &st) == 0 &&
                           std::difftime(std::time(nullptr), st.st_mtime) < deadAfterSeconds;
    if (taken == 0 || beatFresh) {
        error = "station " + station + " is already watching " + folder + " (start this one with another --station)";
        return false;
    }
    Beat();
    heartbeat = std::thread([this] {
        while (!stopping) {
            for (auto slept = std::chrono::milliseconds(0); slept < kBeatEvery && !stopping;
                 slept += std::chrono::milliseconds(50))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!stopping) Beat();
        }
    });
    return true;
}

void StationClaims::Beat()
{
    static std::atomic<unsigned long> count{0};
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%ld %lu\n", static_cast<long>(::getpid()), ++count);
    // Written and closed each time, so that other machines of a network file system see it.
    const std::string path = claimFolder + "/" + kHeartbeatName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, text, size_t(n)) != n) {
        // A beat that did not get through is the next one's to make.
    }
    ::close(fd);
}

bool StationClaims::Claim(const std::string& name)
{
    if (!RenameOnce(folder + "/" + name, ClaimedPath(name))) return false;
    const std::string resume = folder + "/.resume/" + name + ".json";
    if (::rename(resume.c_str(), JournalPath().c_str()) != 0) RemoveJournal(JournalPath());
    return true;
}

std::vector<std::string> StationClaims::Held() const { return Names(claimFolder, IsDrawing); }

bool StationClaims::GiveBack(const std::string& name, std::string& error)
{
    if (JournalFileName(JournalPath()) == name)
        ::rename(JournalPath().c_str(), (folder + "/.resume/" + name + ".json").c_str());
    const std::string got = MoveWithoutReplacing(ClaimedPath(name), folder, name);
    if (got.empty()) {
        error = ClaimedPath(name) + ": " + std::strerror(errno);
        return false;
    }
    if (got != name)
        ::rename((folder + "/.resume/" + name + ".json").c_str(), (folder + "/.resume/" + got + ".json").c_str());
    return true;
}

bool StationClaims::Finish(const std::string& name, bool plotted, const std::string& reason, std::string& movedTo,
                           std::string& error)
{
    const std::string into = plotted ? "plotted" : "failed";
    const std::string got = MoveWithoutReplacing(ClaimedPath(name), folder + "/" + into, name);
    if (got.empty()) {
        error = ClaimedPath(name) + ": " + std::strerror(errno);
        return false;
    }
    movedTo = into + "/" + got;
    // The file is where it belongs; only then does its journal go, so a crash in between cannot
    // plot it again.
    RemoveJournal(JournalPath());
    if (plotted) return true;
    const std::string why = folder + "/" + movedTo + ".reason.txt";
    const std::string text = reason + "\n";
    const int fd = ::open(why.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd < 0 || ::close(fd) != 0 || !written) {
        error = why + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<StationClaims::Reclaimed> StationClaims::ReclaimDead()
{
    std::vector<Reclaimed> reclaimed;
    for (const std::string& other : Names(folder + "/.claimed", IsStationFolder)) {
        if (other == station) continue;
        const std::string lockPath = folder + "/.claimed/" + other + "/" + kLockName;
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        // The lock, where taken, is held while its files go back, so two stations do not both.
        if (StationDead(other, fd)) GiveBackAll(other, reclaimed);
        if (fd >= 0) ::close(fd);
    }
    return reclaimed;
}

bool StationClaims::StationDead(const std::string& other, int fd)
{
    const int lock = fd >= 0 ? TryLock(fd) : -1;
    if (lock >= 0) return lock == 1;
    // No locks: a heartbeat that has not changed for deadAfter seconds, as this station saw it.
    const std::string text = ReadSmallFile(folder + "/.claimed/" + other + "/" + kHeartbeatName);
    const auto now = Clock::now();
    auto [it, added] = others.try_emplace(other, Heartbeat{text, now});
    if (added || it->second.text != text) {
        it->second = Heartbeat{text, now};
        return false;
    }
    return now - it->second.changed >= std::chrono::milliseconds(int64_t(deadAfterSeconds * 1000));
}

void StationClaims::GiveBackAll(const std::string& other, std::vector<Reclaimed>& reclaimed)
{
    const std::string otherFolder = folder + "/.claimed/" + other;
    const std::string journal = otherFolder + "/journal.json";
    const std::string underWay = JournalFileName(journal);
    for (const std::string& name : Names(otherFolder, IsDrawing)) {
        // First taken aside by a rename, which of several stations giving it back only one wins.
        const std::string aside = folder + "/.resume/.taking-" + station + "-" + name;
        if (!RenameOnce(otherFolder + "/" + name, aside)) continue;
        // The resume record before the file: once it is in the queue another station may claim it.
        const std::string resume = folder + "/.resume/" + name + ".json";
        if (name == underWay) ::rename(journal.c_str(), resume.c_str());
        const std::string got = MoveWithoutReplacing(aside, folder, name);
        if (got.empty()) continue; // left aside, where nothing deletes it
        if (got != name) ::rename(resume.c_str(), (folder + "/.resume/" + got + ".json").c_str());
        reclaimed.push_back(Reclaimed{other, got});
    }
}

} // namespace vellum
