#include "readers/file_buffer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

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
    std::unique_ptr<char[]> data(new char[expected + 1]);
    size_t used = 0;
    while (used < expected) {
        const ssize_t n = ::read(fd, data.get() + used, expected - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    data[used] = '\0';
    bytes = std::move(data);
    size = used;
    return true;
}

} // namespace vellum
