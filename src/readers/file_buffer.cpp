#include "readers/file_buffer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

void FileBuffer::Release()
{
    if (bytes) ::munmap(bytes, mapped);
    bytes = nullptr;
    size = mapped = 0;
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
    // Read by the size the file has now: a device or a pipe (size 0) reads as empty instead of
    // filling memory without end, and a file that grows meanwhile is cut at that size.
    const size_t expected = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    // The file is copied, not mapped, so that a file truncated while it is read cannot fault.
    // The copy goes into huge pages where the system offers them: page faults one 4 KB page at
    // a time cost more than the reading itself on a large drawing.
    const size_t length = expected + 1;
    void* memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    ::madvise(memory, length, MADV_HUGEPAGE);
    char* data = static_cast<char*>(memory);
    size_t used = 0;
    while (used < expected) {
        const ssize_t n = ::read(fd, data + used, expected - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::munmap(memory, length);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    data[used] = '\0';
    bytes = data;
    size = used;
    mapped = length;
    return true;
}

} // namespace vellum
