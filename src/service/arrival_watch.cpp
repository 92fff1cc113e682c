/*
 * Watches one folder and hands out the names of drawing files that have stopped changing for the
 * settle time. Start must succeed first: it sets up inotify or falls back to listing, and takes in
 * what is already there. Wait then sleeps, reads events or lists the folder; both ways go through
 * Look, which keeps what is known in seen. Settled picks the names that are due and marks them
 * told, so that later calls pass over them.
 */
#include "service/arrival_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vellum {

namespace {

// File systems whose changes made by other machines inotify does not see.
bool IsNetworkFileSystem(long type)
{
    // Compared unsigned because a number with its top bit set, such as 0xFF534D42, is negative
    // where long has 32 bits.
    switch (static_cast<unsigned long>(type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and others)
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x47504653UL: // GPFS
    case 0x0BD00BD0UL: // Lustre
        return true;
    default: return false;
    }
}

// Listing with inotify is only a safety net.
constexpr double kListWithInotifySeconds = 5;

} // namespace

bool IsDrawingName(const std::string& name)
{
    // A leading dot rules a name out, and only what follows the last dot counts: "a.PLT" passes,
    // "a.plt.part" does not.
    if (name.empty() || name[0] == '.') return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const char* ext = name.c_str() + dot + 1;
    for (const char* known : {"plt", "hpgl", "hgl", "hpg", "hp2", "dxf"})
        if (::strcasecmp(ext, known) == 0) return true;
    return false;
}

ArrivalWatch::ArrivalWatch(std::string f, ArrivalOptions o) : folder(std::move(f)), options(o) {}

ArrivalWatch::~ArrivalWatch()
{
    if (inotifyFd >= 0) ::close(inotifyFd);
}

bool ArrivalWatch::Start(std::string& error)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    ::closedir(dir);
    struct statfs fs {};
    if (!options.inotify) {
        whyListing = "asked to list";
    } else if (::statfs(folder.c_str(), &fs) == 0 && IsNetworkFileSystem(fs.f_type)) {
        whyListing = "a network file system";
    } else {
        inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const uint32_t mask =
            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_ONLYDIR;
        if (inotifyFd < 0 || ::inotify_add_watch(inotifyFd, folder.c_str(), mask) < 0) {
            // Taken before close, which may overwrite errno. This is no failure of Start: the
            // watch goes on by listing alone.
            whyListing = std::string("inotify: ") + std::strerror(errno);
            if (inotifyFd >= 0) ::close(inotifyFd);
            inotifyFd = -1;
        }
    }
    // The watch is already in place, so a file that arrives during this listing is still met by an
    // event.
    List();
    return true;
}

std::vector<std::string> ArrivalWatch::Wait(int timeoutMs, int wakeFd)
{
    // Wakes early when a file may settle before the timeout.
    const auto now = Clock::now();
    int waitMs = std::max(0, timeoutMs);
    const double listEvery = inotifyFd >= 0 ? kListWithInotifySeconds : options.listEverySeconds;
    const auto nextList = lastListed + std::chrono::milliseconds(int64_t(listEvery * 1000));
    waitMs = std::min<int64_t>(
        waitMs, std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(nextList - now).count()));
    for (const auto& [name, s] : seen) {
        if (s.told || s.writing) continue;
        const auto due = s.changed + std::chrono::milliseconds(int64_t(options.settleSeconds * 1000));
        // The cast drops fractions, so 0.4 ms left would become 0 and wake too soon; the extra 1
        // sleeps past the due time.
        waitMs = std::min<int64_t>(
            waitMs, std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1));
    }
    // poll ignores a negative descriptor, so listing alone needs no path of its own. wakeFd only
    // ends the sleep; its data is left unread.
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, waitMs) > 0 && (fds[0].revents & POLLIN)) ReadEvents();
    if (Clock::now() >= nextList) List();
    return Settled();
}

void ArrivalWatch::ReadEvents()
{
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = ::read(inotifyFd, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                List();
                continue;
            }
            if (e->len == 0) continue;
            const std::string name(e->name);
            if (!IsDrawingName(name)) continue;
            if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
                // Dropping the entry drops told with it, so a file that comes back under this name
                // is handed out again.
                seen.erase(name);
                continue;
            }
            // Look comes first because it makes the entry for a new name, or removes it when the
            // file is already gone.
            Look(name);
            auto it = seen.find(name);
            if (it == seen.end()) continue;
            if (e->mask & (IN_CREATE | IN_MODIFY)) it->second.writing = true;
            if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) it->second.writing = false;
            if (e->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO)) it->second.changed = Clock::now();
        }
    }
}

void ArrivalWatch::List()
{
    // Set even when the folder cannot be opened, so Wait retries after a full interval instead of
    // spinning; the entries in seen are then kept.
    lastListed = Clock::now();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir))
        if (IsDrawingName(d->d_name)) names.push_back(d->d_name);
    ::closedir(dir);
    // binary_search needs the names sorted, and new files found by the same listing get their
    // order numbers by name.
    std::sort(names.begin(), names.end());
    for (auto it = seen.begin(); it != seen.end();)
        it = std::binary_search(names.begin(), names.end(), it->first) ? std::next(it) : seen.erase(it);
    for (const std::string& name : names) Look(name);
}

void ArrivalWatch::Look(const std::string& name)
{
    struct stat st {};
    if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        seen.erase(name);
        return;
    }
    const int64_t modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    auto [it, added] = seen.try_emplace(name);
    Seen& s = it->second;
    if (added) s.order = nextOrder++;
    if (added || s.size != st.st_size || s.modifiedNs != modifiedNs || s.inode != st.st_ino) {
        // A file changed in place keeps told and is not handed out again; one replaced by renaming
        // another over it has a new inode and is.
        if (!added && s.inode != st.st_ino) s.told = false; // another file under the same name
        s.size = st.st_size;
        s.modifiedNs = modifiedNs;
        s.inode = st.st_ino;
        // The moment the change was noticed, not the file's own time, so a copy that keeps an old
        // date still waits.
        s.changed = Clock::now();
    }
}

std::vector<std::string> ArrivalWatch::Settled()
{
    const auto settle = std::chrono::milliseconds(int64_t(options.settleSeconds * 1000));
    const auto due = [&](const Seen& s) { return !s.told && !s.writing && Clock::now() - s.changed >= settle; };
    // Names are gathered first because Look may erase from seen, which would break a loop over it.
    std::vector<std::string> candidates;
    for (const auto& [name, s] : seen)
        if (due(s)) candidates.push_back(name);
    std::vector<std::pair<uint64_t, std::string>> arrived;
    for (const std::string& name : candidates) {
        // Looked at once more, so a change since the last look keeps it back.
        Look(name);
        const auto it = seen.find(name);
        if (it == seen.end() || !due(it->second)) continue;
        it->second.told = true;
        arrived.emplace_back(it->second.order, name);
    }
    // Sorts by order number, so files come out as they were first seen.
    std::sort(arrived.begin(), arrived.end());
    std::vector<std::string> names;
    for (auto& a : arrived) names.push_back(std::move(a.second));
    return names;
}

} // namespace vellum
