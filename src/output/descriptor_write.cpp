/*
 * Writes bytes in as many pieces as the descriptor accepts, polling for room whenever it refuses.
 * A short count with neither error nor hungUp means the wait ended without room.
 */
#include "output/descriptor_write.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellum {
namespace {

// Waits up to ms for fd to take bytes; false on a time-out or a hang-up (which it records).
bool WaitWritable(int fd, uint32_t ms, DescriptorWrite& result)
{
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(ms));
    // A hang-up counts even when poll reports room as well.
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        result.hungUp = true;
        return false;
    }
    return r > 0;
}

} // namespace

DescriptorWrite WriteDescriptor(int fd, bool socket, std::string_view bytes, uint32_t ms, Clock& clock)
{
    DescriptorWrite result;
    const uint64_t start = clock.NowMs();
    while (result.taken < bytes.size()) {
        const char* rest = bytes.data() + result.taken;
        const size_t size = bytes.size() - result.taken;
        const ssize_t n = socket ? ::send(fd, rest, size, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, rest, size);
        if (n > 0) {
            result.taken += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            result.error = errno;
            return result;
        }
        // The limit covers the whole call: with ms 100 and 30 gone, poll gets 70. It is checked
        // only after a refusal, so even ms 0 tries one write.
        const uint64_t waited = clock.NowMs() - start;
        if (waited >= ms || !WaitWritable(fd, static_cast<uint32_t>(ms - waited), result)) break;
    }
    return result;
}

} // namespace vellum
