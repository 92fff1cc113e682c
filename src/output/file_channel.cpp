#include "output/file_channel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace vellum {

namespace {

constexpr size_t kFileBuffer = 1 << 20;
constexpr uint64_t kWriteBehind = 8 << 20;
constexpr int kMaxLinks = 40; // as many as the kernel follows in one path
constexpr int kHoldStepMs = 100;

// The names our temporary and lock files carry after the plot file's own name.
constexpr std::string_view kOurs = ".vellum-";
constexpr std::string_view kLockSuffix = "lock";

uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The process id in a name of ours ("...vellum-PID-XXXXXX"), 0 for the lock file, -1 for a name
// that is not ours.
long OwnerOfName(const std::string& name)
{
    if (name.empty() || name[0] != '.') return -1;
    const size_t at = name.rfind(kOurs);
    if (at == std::string::npos) return -1;
    const std::string rest = name.substr(at + kOurs.size());
    if (rest == kLockSuffix) return 0;
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 6) return -1;
    long pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])) || pid > 1L << 32) return -1;
        pid = pid * 10 + (rest[i] - '0');
    }
    for (size_t i = dash + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return -1;
    return pid > 0 ? pid : -1;
}

// Removes the temporary and lock files that runs which died left in folder: only ours by name,
// only our own user's, only when their process is gone and nobody holds their lock.
void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = OwnerOfName(name);
        if (pid < 0) continue;
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A lock taken here means nobody else holds it: no run, on this machine or another, is alive.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Reading umask means setting it, and for that moment other threads would create files with the
// wrong mask; the kernel shows it in /proc without that.
mode_t CurrentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The folder part of path with its slash ("" for a bare name), so a relative link resolves
// against the folder that holds it.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ConnectSocket(const std::string& where)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (where.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, where.data(), where.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

FileChannel::FileChannel(std::string where, HoldWatcher hold)
    : Channel(where == "-" ? "standard output" : where), path(std::move(where)), watcher(std::move(hold))
{}

FileChannel::~FileChannel()
{
    // Whoever watched the holds may be gone: a device still holding gets one try of the rest.
    watcher = [](uint64_t) { return false; };
    Abandon();
}

void FileChannel::Abandon()
{
    if (kind == Kind::kReplace && file) {
        // Nobody said the plot is complete, so it must not take the old one's place.
        ::__fpurge(file);
        std::fclose(file);
        file = nullptr;
        ::unlink(tempPath.c_str());
        tempPath.clear();
        buffer = std::vector<char>();
    } else if (IsOpen()) {
        Close(); // a device has had the rest already; it gets what is left too
    }
    Unlock();
}

bool FileChannel::GoOnHolding(uint64_t heldMs)
{
    if (!watcher || watcher(heldMs)) return true;
    Fail(0, kGaveUpText);
    return false;
}

bool FileChannel::Lock(const std::string& folder, const std::string& name)
{
    lockPath = 1 + name.size() + kOurs.size() + kLockSuffix.size() <= NAME_MAX
                   ? folder + "." + name + std::string(kOurs) + std::string(kLockSuffix)
                   : folder + std::string(kOurs) + std::string(kLockSuffix);
    // A lock file another run removed between our open and our lock is no lock: open it again.
    int error = EAGAIN;
    for (int attempt = 0; attempt < 10; ++attempt) {
        lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd < 0) {
            error = errno;
            break;
        }
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(lockFd);
            lockFd = -1;
            // A file system without locks cannot keep two runs apart; the plot is still worth writing.
            if (!held) ::unlink(lockPath.c_str());
            lockPath.clear();
            return held ? FailOpen(0, kBusyText) : true;
        }
        struct stat locked {};
        struct stat atPath {};
        if (::fstat(lockFd, &locked) == 0 && ::stat(lockPath.c_str(), &atPath) == 0 && locked.st_dev == atPath.st_dev &&
            locked.st_ino == atPath.st_ino)
            return true;
        ::close(lockFd);
        lockFd = -1;
    }
    lockPath.clear();
    return FailOpen(error, "open");
}

void FileChannel::Unlock()
{
    if (lockFd < 0) return;
    // Removed while still held, so no other run can take this one for its own.
    ::unlink(lockPath.c_str());
    ::close(lockFd);
    lockFd = -1;
    lockPath.clear();
}

bool FileChannel::FailOpen(int error, const char* what)
{
    Fail(error, what);
    return false;
}

bool FileChannel::Open()
{
    if (IsOpen()) return true;
    if (HasFailed()) return false;
    written = flushedTo = 0;
    if (path == "-") return OpenStandardOutput();
    if (path.empty()) return FailOpen(ENOENT, "open");

    // Follow links by hand: a dangling link names the file to create, which realpath cannot say.
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return FailOpen(errno, "lstat");
            return OpenReplacing(current, nullptr); // a missing folder shows when the file is made
        }
        if (S_ISREG(st.st_mode)) return OpenReplacing(current, &st);
        if (S_ISDIR(st.st_mode)) return FailOpen(EISDIR, "open");
        if (!S_ISLNK(st.st_mode)) return OpenDirect(current, S_ISSOCK(st.st_mode));
        if (hops == kMaxLinks) return FailOpen(ELOOP, "readlink");
        std::error_code error;
        const std::string to = std::filesystem::read_symlink(current, error).string();
        if (error) return FailOpen(error.value(), "readlink");
        // No lexical clean-up: "dir/../x" must go through dir as the kernel would.
        current = !to.empty() && to[0] == '/' ? to : FolderOf(current) + to;
    }
}

bool FileChannel::OpenReplacing(const std::string& where, const struct stat* existing)
{
    // The rename would get past a write-protected plot file; it stays protected.
    if (existing && ::faccessat(AT_FDCWD, where.c_str(), W_OK, AT_EACCESS) != 0) return FailOpen(errno, "open");

    // Absolute, so a change of working folder before Close still renames the right file.
    std::error_code error;
    target = std::filesystem::absolute(where, error).string();
    if (error) target = where;
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(folder.size());
    // A folder we cannot write shows as the temporary file that cannot be made, below.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 && !Lock(folder, name)) return false;
    RemoveLeftovers(folder);
    // Hidden, so a watcher of "*.plt" does not pick up a half-written plot; named after us, so a
    // later run can tell it from anything else once we are gone.
    const std::string ours = std::string(kOurs) + std::to_string(::getpid()) + "-XXXXXX";
    tempPath = name.size() + 1 + ours.size() <= NAME_MAX ? folder + "." + name + ours : folder + ours;
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        const int makeError = errno;
        tempPath.clear();
        Unlock();
        return FailOpen(makeError, "mkstemp");
    }
    // Held until the file is renamed or removed: a run elsewhere sees it is not left over.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // a file system without locks still has the process id in the name
    }

    mode_t mode = 0;
    if (!existing) {
        mode = 0666 & ~CurrentUmask(); // what open(O_CREAT, 0666) would have given
    } else {
        struct stat made {};
        if (::fstat(fd, &made) == 0 && (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)) {
            // Only the superuser may give a file away; a member of the group may still keep that.
            if (::fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno == EPERM &&
                ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
                // then the new file is simply ours
            }
        }
        mode = existing->st_mode & 07777; // after chown, which clears the set-id bits
    }
    // Some file systems (FAT on a memory stick) refuse modes; the plot is still worth writing.
    if (::fchmod(fd, mode) != 0) {
        // the file keeps mkstemp's 0600
    }
    kind = Kind::kReplace;
    return StartStream(fd);
}

bool FileChannel::OpenDirect(const std::string& where, bool socket)
{
    // No O_TRUNC: a device has nothing to cut, and O_NOCTTY keeps a terminal from adopting us.
    // Without blocking, so a FIFO nobody reads yet and a device that takes nothing are holds.
    int fd = socket ? ConnectSocket(where) : ::open(where.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    const uint64_t start = NowMs();
    while (fd < 0 && !socket && errno == ENXIO && watcher) {
        if (!GoOnHolding(NowMs() - start)) return false;
        ::poll(nullptr, 0, kHoldStepMs);
        fd = ::open(where.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    if (fd < 0 && errno == ENXIO) return FailOpen(0, "nobody reads from it");
    if (fd < 0) return FailOpen(errno, socket ? "connect" : "open");
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Swapped for a regular file since we looked: writing into it would leave its old tail.
        ::close(fd);
        return FailOpen(0, "the path changed while it was opened");
    }
    if (socket) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    kind = Kind::kDirect;
    directFd = fd;
    directUsed = 0;
    buffer.resize(kFileBuffer);
    return true;
}

bool FileChannel::FlushDirect()
{
    size_t done = 0;
    uint64_t heldSince = NowMs();
    while (done < directUsed && !HasFailed()) {
        const ssize_t n = ::send(directFd, buffer.data() + done, directUsed - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        const ssize_t w = n < 0 && errno == ENOTSOCK ? ::write(directFd, buffer.data() + done, directUsed - done) : n;
        if (w > 0) {
            done += static_cast<size_t>(w);
            heldSince = NowMs();
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail(errno, "write");
            break;
        }
        pollfd p{directFd, POLLOUT, 0};
        if (::poll(&p, 1, kHoldStepMs) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            Fail(EPIPE, "write");
            break;
        }
        if (!GoOnHolding(NowMs() - heldSince)) break;
    }
    directUsed = 0;
    return !HasFailed();
}

bool FileChannel::AwaitTaken()
{
    struct stat st {};
    if (::fstat(directFd, &st) != 0) return true;
    const bool fifo = S_ISFIFO(st.st_mode);
    if (!fifo && !::isatty(directFd)) return true;
    size_t last = SIZE_MAX;
    uint64_t heldSince = NowMs();
    for (;;) {
        int left = 0;
        // A pipe tells either end what it holds; a terminal its output queue.
        if (::ioctl(directFd, fifo ? FIONREAD : TIOCOUTQ, &left) != 0 || left <= 0) return true;
        if (static_cast<size_t>(left) < last) heldSince = NowMs();
        last = static_cast<size_t>(left);
        pollfd p{directFd, 0, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP))) return Fail(EPIPE, "write"), false;
        if (!GoOnHolding(NowMs() - heldSince)) return false;
        ::poll(nullptr, 0, kHoldStepMs);
    }
}

bool FileChannel::OpenStandardOutput()
{
    std::fflush(stdout); // what the program printed before goes ahead of the plot
    // A copy of the descriptor, so closing the stream leaves standard output open.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return FailOpen(errno, "dup");
    kind = Kind::kStandardOutput;
    return StartStream(fd);
}

bool FileChannel::StartStream(int fd)
{
    file = ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        if (kind == Kind::kReplace) ::unlink(tempPath.c_str());
        tempPath.clear();
        Unlock();
        return FailOpen(error, "fdopen");
    }
    // The stream's own buffer is a few kilobytes: a system call every few commands.
    buffer.resize(kFileBuffer);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    return true;
}

bool FileChannel::IsReady() { return IsOpen() && !HasFailed(); }

ChannelAnswer FileChannel::Write(std::string_view bytes, uint32_t)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    if (!IsOpen()) return Fail(0, "not open");
    if (directFd >= 0) {
        for (size_t at = 0; at < bytes.size();) {
            if (directUsed == buffer.size() && !FlushDirect()) return ChannelAnswer::Failed();
            const size_t n = std::min(bytes.size() - at, buffer.size() - directUsed);
            std::memcpy(buffer.data() + directUsed, bytes.data() + at, n);
            directUsed += n;
            at += n;
        }
        written += bytes.size();
        return ChannelAnswer::Taken(bytes.size());
    }
    errno = 0;
    // One thread writes the plot file; the stream's lock per command is pure cost.
    const size_t n = ::fwrite_unlocked(bytes.data(), 1, bytes.size(), file);
    if (n != bytes.size()) return Fail(errno != 0 ? errno : EIO, "write");
    written += n;
    // Start the disk on what the stream has passed on, so the final sync has little left to wait for.
    if (kind == Kind::kReplace && written - flushedTo >= kWriteBehind + kFileBuffer) {
        const uint64_t upTo = written - kFileBuffer;
        ::sync_file_range(::fileno(file), static_cast<off_t>(flushedTo), static_cast<off_t>(upTo - flushedTo),
                          SYNC_FILE_RANGE_WRITE);
        flushedTo = upTo;
    }
    return ChannelAnswer::Taken(n);
}

ChannelAnswer FileChannel::Drain(uint32_t) { return HasFailed() ? ChannelAnswer::Failed() : ChannelAnswer::Taken(0); }

bool FileChannel::Close()
{
    if (directFd >= 0) {
        if (!HasFailed()) FlushDirect();
        if (!HasFailed()) AwaitTaken();
        // Pipes, sockets and most character devices have nothing to sync and say so.
        if (!HasFailed() && ::fsync(directFd) != 0 && errno != EINVAL && errno != EROFS) Fail(errno, "fsync");
        if (::close(directFd) != 0 && !HasFailed() && errno != EINTR) Fail(errno, "close");
        directFd = -1;
        buffer = std::vector<char>();
        return !HasFailed();
    }
    if (!file) {
        Unlock();
        return !HasFailed();
    }
    const int fd = ::fileno(file);
    errno = 0;
    if (!HasFailed() && (std::fflush(file) != 0 || std::ferror(file))) Fail(errno != 0 ? errno : EIO, "write");
    // A removed medium or a full disk may only show when the data reaches it.
    if (!HasFailed() && kind == Kind::kReplace && ::fsync(fd) != 0) Fail(errno, "fsync");
    errno = 0;
    if (std::fclose(file) != 0 && !HasFailed()) Fail(errno != 0 ? errno : EIO, "close");
    file = nullptr;
    buffer = std::vector<char>();
    if (kind != Kind::kReplace) return !HasFailed();

    if (!HasFailed() && std::rename(tempPath.c_str(), target.c_str()) != 0) Fail(errno, "rename");
    if (HasFailed()) {
        ::unlink(tempPath.c_str());
    } else {
        // The rename itself lives in the folder; without this a crash could bring the old file back.
        const std::string folder = FolderOf(target);
        const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            if (::fsync(dir) != 0) {
                // the plot itself is on disk; only its name may be late
            }
            ::close(dir);
        }
    }
    tempPath.clear();
    Unlock();
    return !HasFailed();
}

} // namespace vellum
