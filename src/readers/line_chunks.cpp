#include "readers/line_chunks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {
constexpr size_t kChunk = 1 << 20;
}

LineChunks::~LineChunks()
{
    if (fd >= 0) ::close(fd);
    std::free(buffer);
}

bool LineChunks::Open(const std::string& path)
{
    if (path.empty()) return false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A device or a pipe reads as empty rather than without end.
    atEnd = !S_ISREG(st.st_mode);
    fileSize = atEnd ? 0 : static_cast<size_t>(st.st_size);
    capacity = (fileSize < kChunk ? fileSize : kChunk) + 1;
    buffer = static_cast<char*>(std::malloc(capacity));
    if (!buffer) return false;
    buffer[0] = '\0';
    chunkEnd = buffer;
    return true;
}

bool LineChunks::ReadMore()
{
    // The file is read up to the size it had when opened; a file that grows meanwhile is cut.
    if (filled >= fileSize) {
        atEnd = true;
        return false;
    }
    if (filled + 1 >= capacity) {
        // A line longer than the buffer: double it, up to the whole file and no further.
        const size_t grown = capacity * 2 < fileSize + 1 ? capacity * 2 : fileSize + 1;
        char* bigger = static_cast<char*>(std::realloc(buffer, grown));
        if (!bigger) {
            atEnd = true;
            return false;
        }
        buffer = bigger;
        capacity = grown;
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer + filled, capacity - 1 - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            atEnd = true;
            return false;
        }
        filled += static_cast<size_t>(n);
        return true;
    }
}

bool LineChunks::Next(const char*& keep)
{
    // Put back the byte under the old closing zero and move the kept bytes and the unread
    // rest of the last read to the front.
    char* data = buffer;
    data[chunkLength] = savedByte;
    const size_t kept = static_cast<size_t>(chunkEnd - keep);
    const size_t from = static_cast<size_t>(keep - data);
    std::memmove(data, keep, filled - from);
    filled -= from;
    size_t searched = kept;
    for (;;) {
        data = buffer;
        const void* lf = filled > searched ? ::memrchr(data + searched, '\n', filled - searched) : nullptr;
        if (lf) {
            chunkLength = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
            break;
        }
        searched = filled;
        if (atEnd || !ReadMore()) {
            chunkLength = filled;
            break;
        }
    }
    // Nothing new means the kept bytes are the end of the file.
    const bool more = !(chunkLength == kept && atEnd);
    savedByte = data[chunkLength];
    data[chunkLength] = '\0';
    chunkEnd = data + chunkLength;
    keep = data;
    return more;
}

} // namespace vellum
