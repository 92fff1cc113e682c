#include "output/file_channel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdio_ext.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace vellum {

namespace {

constexpr size_t kFileBuffer = 1 << 20;
constexpr uint64_t kWriteBehind = 8 << 20;
constexpr int kMaxLinks = 40; // as many as the kernel follows in one path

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

FileChannel::FileChannel(std::string where) : Channel(where == "-" ? "standard output" : where), path(std::move(where))
{}

FileChannel::~FileChannel()
{
    if (!file) return;
    if (kind == Kind::kReplace) {
        // Nobody said the plot is complete, so it must not take the old one's place.
        ::__fpurge(file);
        std::fclose(file);
        ::unlink(tempPath.c_str());
    } else {
        std::fclose(file); // a device has had the rest already; it gets what is left too
    }
}

bool FileChannel::FailOpen(int error, const char* what)
{
    Fail(error, what);
    return false;
}

bool FileChannel::Open()
{
    if (file) return true;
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
    // Hidden, so a watcher of "*.plt" does not pick up a half-written plot.
    tempPath = name.size() + 8 <= NAME_MAX ? folder + "." + name + ".XXXXXX" : folder + ".vellum.XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        tempPath.clear();
        return FailOpen(errno, "mkstemp");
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
    const int fd = socket ? ConnectSocket(where) : ::open(where.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FailOpen(errno, socket ? "connect" : "open");
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Swapped for a regular file since we looked: writing into it would leave its old tail.
        ::close(fd);
        return FailOpen(0, "the path changed while it was opened");
    }
    kind = Kind::kDirect;
    return StartStream(fd);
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
        return FailOpen(error, "fdopen");
    }
    // The stream's own buffer is a few kilobytes: a system call every few commands.
    buffer.resize(kFileBuffer);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    return true;
}

bool FileChannel::IsReady() { return file && !HasFailed(); }

ChannelAnswer FileChannel::Write(std::string_view bytes, uint32_t)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    if (!file) return Fail(0, "not open");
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
    if (!file) return !HasFailed();
    const int fd = ::fileno(file);
    errno = 0;
    if (!HasFailed() && (std::fflush(file) != 0 || std::ferror(file))) Fail(errno != 0 ? errno : EIO, "write");
    // A removed medium or a full disk may only show when the data reaches it. Pipes, sockets
    // and most character devices have nothing to sync and say so.
    if (!HasFailed() && kind != Kind::kStandardOutput && ::fsync(fd) != 0 &&
        !(kind == Kind::kDirect && (errno == EINVAL || errno == EROFS)))
        Fail(errno, "fsync");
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
    return !HasFailed();
}

} // namespace vellum
