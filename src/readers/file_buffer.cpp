#include "readers/file_buffer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

// Below this size a file is read: a copy of a few pages costs less than setting up a mapping.
constexpr size_t kMapFrom = 64 * 1024;

const char kNoBytes[1] = {'\0'};

// Mapped files that shrink.
//
// Touching a page of a mapping that lies wholly past the end of its file (truncated after it was
// mapped) raises SIGBUS. Jumping out of the reader from a signal handler would skip the
// destructors of everything the reader holds, so the handler instead repairs the mapping: for a
// fault inside a mapping held by a FileBuffer it maps zero pages over the rest of that mapping
// and returns, and the faulting read is carried out again and reads zeros. A zero byte ends the
// text for every reader, so a file cut short reads as what lay before its cut. A fault anywhere
// else goes where it would have gone without us. The handler is installed while any mapping is
// held; it only reads a fixed table and calls mmap, a plain system call.
constexpr int kGuardedSlots = 32;

struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
};

GuardedRange guarded[kGuardedSlots];
std::mutex guardLock;
int guardedCount = 0;
struct sigaction previousBusAction;
uintptr_t pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    // Only a fault has an address; a bus error sent by kill or raise (code 0 or less) has none.
    for (GuardedRange& range : guarded) {
        if (info->si_code <= 0) break;
        // begin is set last and cleared first, so a range seen with its begin is whole.
        const uintptr_t begin = range.begin.load(std::memory_order_acquire);
        const uintptr_t end = range.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) continue;
        const uintptr_t from = at & ~(pageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) return;
        break;
    }
    // Not ours (or beyond repair): what was there before decides.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        // The default action: the fault comes back at once and ends the process as it would have.
        ::signal(SIGBUS, SIG_DFL);
    }
}

bool Guard(const void* begin, size_t length)
{
    std::lock_guard<std::mutex> hold(guardLock);
    for (GuardedRange& range : guarded) {
        if (range.begin.load(std::memory_order_relaxed) != 0) continue;
        if (guardedCount == 0) {
            pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
            struct sigaction action {};
            action.sa_sigaction = OnBusError;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
            sigemptyset(&action.sa_mask);
            if (::sigaction(SIGBUS, &action, &previousBusAction) != 0) return false;
        }
        ++guardedCount;
        range.end.store(reinterpret_cast<uintptr_t>(begin) + length, std::memory_order_release);
        range.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
        return true;
    }
    return false;
}

void Unguard(const void* begin)
{
    std::lock_guard<std::mutex> hold(guardLock);
    for (GuardedRange& range : guarded) {
        if (range.begin.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(begin)) continue;
        range.begin.store(0, std::memory_order_release);
        range.end.store(0, std::memory_order_release);
        if (--guardedCount == 0) {
            // Put back what was there, unless someone has put in a handler of their own since.
            struct sigaction current {};
            if (::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
                current.sa_sigaction == OnBusError)
                ::sigaction(SIGBUS, &previousBusAction, nullptr);
        }
        return;
    }
}

} // namespace

void FileBuffer::Release()
{
    if (mapped) {
        Unguard(bytes);
        ::munmap(const_cast<char*>(bytes), mapped);
    }
    std::free(copy);
    bytes = nullptr;
    copy = nullptr;
    size = mapped = forgotten = 0;
}

bool FileBuffer::ReadCopy(int fd, size_t expected)
{
    copy = static_cast<char*>(std::malloc(expected + 1));
    if (!copy) return false;
    size_t used = 0;
    while (used < expected) {
        const ssize_t n = ::read(fd, copy + used, expected - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::free(copy);
            copy = nullptr;
            return false;
        }
        if (n == 0) break; // the file shrank: what was read is the file
        used += static_cast<size_t>(n);
    }
    copy[used] = '\0';
    bytes = copy;
    size = used;
    return true;
}

bool FileBuffer::Read(const std::string& path)
{
    Release();
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A device or a pipe (size 0) reads as empty instead of filling memory without end; a file
    // that grows meanwhile is cut at the size it has now.
    const size_t expected = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    if (expected == 0) {
        ::close(fd);
        bytes = kNoBytes;
        return true;
    }
    if (expected >= kMapFrom) {
        // The mapping is one page longer than the file can fill, so a zero byte follows the text
        // even when the file ends on a page boundary: the room is reserved first and the file
        // mapped over its start.
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t length = (expected / page + 1) * page;
        void* room = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room != MAP_FAILED) {
            void* view = ::mmap(room, expected, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
            if (view != MAP_FAILED && Guard(room, length)) {
                ::madvise(room, expected, MADV_SEQUENTIAL);
                ::close(fd);
                bytes = static_cast<const char*>(room);
                size = expected;
                mapped = length;
                return true;
            }
            ::munmap(room, length);
        }
        // A file system that cannot map, or too many files mapped at once: read it.
    }
    const bool read = ReadCopy(fd, expected);
    ::close(fd);
    return read;
}

void FileBuffer::Forget(const char* upTo)
{
    if (!mapped || upTo <= bytes) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t offset = static_cast<size_t>(upTo - bytes);
    if (offset > mapped) offset = mapped;
    offset -= offset % page;
    if (offset <= forgotten) return;
    ::madvise(const_cast<char*>(bytes) + forgotten, offset - forgotten, MADV_DONTNEED);
    forgotten = offset;
}

namespace {

FileStamp StampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp StampOfPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

FileStamp StampOfDescriptor(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp{};
}

int OpenError(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // A folder opens for reading but holds no drawing; say so in the system's words.
    struct stat st;
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? EISDIR : 0;
}

} // namespace vellum
