/*
 * Carries plot bytes to a host and port over a stream socket and counts the job as done only once
 * the far end closes its side. Open leaves a nonblocking socket in fd, Write hands bytes to the
 * kernel, and Drain waits for the send queue to empty, ends the sending side and waits for the
 * peer's end of stream. Drain can answer NotReady and be called again, as ended, endedAtMs and
 * confirmed keep its progress. Closing an open connection succeeds only after Drain has seen that
 * confirmation.
 */
#include "output/network_channel.h"

#include "output/descriptor_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellum {
namespace {

// A host containing a colon is bracketed to keep the port apart: "a::b" with port 7 gives
// "[a::b]:7".
std::string HostAndPort(const std::string& host, int port)
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

// The base is initialized first, so HostAndPort reads h before it is moved into host.
NetworkChannel::NetworkChannel(std::string h, int p, Clock& clk)
    : Channel(HostAndPort(h, p)), host(std::move(h)), port(p), clock(clk)
{}

NetworkChannel::~NetworkChannel()
{
    if (fd >= 0) ::close(fd);
}

// The socket's pending error names the cause better than the caller's code, so it wins; with
// neither, EPIPE keeps the failure from carrying error 0.
ChannelAnswer NetworkChannel::FailFromSocket(int error)
{
    int pending = 0;
    socklen_t length = sizeof pending;
    if (fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) error = pending;
    return Fail(error != 0 ? error : EPIPE);
}

bool NetworkChannel::Open(uint32_t timeoutMs)
{
    ForgetFailure();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (r != 0) {
        Fail(0, ::gai_strerror(r));
        return false;
    }
    const uint64_t start = clock.NowMs();
    int lastError = ETIMEDOUT;
    // Only the addresses of the host the operator named are tried, one after the other, within
    // one time-out for all.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Nonblocking from the start, so connect returns at once and the poll below bounds the
        // wait.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        const int small = kSendBufferBytes;
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        // Nagle's algorithm stays on: it gathers the many small commands into full segments.
        if (::connect(s, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            ::close(s);
            continue;
        }
        // With a timeoutMs of 5000 and 3000 ms already spent, this address gets 2000; with nothing
        // left it counts as timed out without polling.
        const uint64_t waited = clock.NowMs() - start;
        pollfd p{s, POLLOUT, 0};
        const int ready = waited >= timeoutMs ? 0 : ::poll(&p, 1, static_cast<int>(timeoutMs - waited));
        int error = 0;
        socklen_t length = sizeof error;
        // A refused connection also wakes the poll, so only a zero SO_ERROR proves that the
        // connection stands.
        if (ready == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            fd = s;
            break;
        }
        lastError = ready == 1 ? (error != 0 ? error : EIO) : ready == 0 ? ETIMEDOUT : errno;
        ::close(s);
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        Fail(lastError, lastError == ETIMEDOUT ? "no answer within 5 seconds" : std::string());
        return false;
    }
    return true;
}

ChannelAnswer NetworkChannel::Write(std::string_view bytes, uint32_t ms)
{
    if (fd < 0 || HasFailed()) return ChannelAnswer::Failed();
    const DescriptorWrite written = WriteDescriptor(fd, true, bytes, ms, clock);
    if (written.error != 0) return FailFromSocket(written.error);
    if (written.hungUp) return FailFromSocket(ECONNRESET);
    // Nothing taken and no error means the socket has no room yet; the caller offers the same
    // bytes again.
    return written.taken > 0 ? ChannelAnswer::Taken(written.taken) : ChannelAnswer::NotReady();
}

size_t NetworkChannel::Queued()
{
    int queued = 0;
    // Bytes not yet acknowledged by the plotter.
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &queued) != 0) return 0;
    return static_cast<size_t>(std::max(queued, 0));
}

ChannelAnswer NetworkChannel::Drain(uint32_t ms)
{
    if (fd < 0 || HasFailed()) return ChannelAnswer::Failed();
    if (confirmed) return ChannelAnswer::Taken(0);
    const uint64_t start = clock.NowMs();
    while (!ended) {
        if (Queued() == 0) {
            // The end of the stream tells the plotter the job is complete.
            if (::shutdown(fd, SHUT_WR) != 0) return FailUnconfirmed(errno);
            // Later calls skip the queue loop and go straight to waiting for confirmation.
            ended = true;
            endedAtMs = clock.NowMs();
            break;
        }
        // A reset while waiting shows as a pending error.
        pollfd p{fd, 0, 0};
        // poll reports POLLERR and POLLHUP even though no events are requested.
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP))) return FailUnconfirmed(ECONNRESET);
        const uint64_t waited = clock.NowMs() - start;
        if (waited >= ms) return ChannelAnswer::NotReady();
        clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(10, ms - waited)));
    }
    const uint64_t waited = clock.NowMs() - start;
    // Even with 0 ms left, one read is made, so a close that has already arrived is noticed.
    return AwaitConfirmation(waited >= ms ? 0 : static_cast<uint32_t>(ms - waited));
}

ChannelAnswer NetworkChannel::FailUnconfirmed(int error)
{
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) error = pending;
    return Fail(0, std::string(kNotConfirmed) + ": " + std::strerror(error));
}

ChannelAnswer NetworkChannel::AwaitConfirmation(uint32_t ms)
{
    const uint64_t start = clock.NowMs();
    for (;;) {
        char answer[512];
        // Whatever the plotter says back (a status, an echo) is read and let go.
        const ssize_t n = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        // Zero bytes is the peer's orderly end of stream, the only thing that sets confirmed.
        if (n == 0) {
            confirmed = true;
            return ChannelAnswer::Taken(0);
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return FailUnconfirmed(errno);
        if (n > 0) continue;
        const uint64_t now = clock.NowMs();
        // This limit runs from the shutdown across all Drain calls, whereas ms covers just this
        // one.
        if (now - endedAtMs >= kConfirmLimitMs)
            return Fail(0, std::string(kNotConfirmed) + ": it did not close the connection within " +
                               std::to_string(kConfirmLimitMs / 1000) + " s");
        if (now - start >= ms) return ChannelAnswer::NotReady();
        pollfd p{fd, POLLIN, 0};
        // Sleeps until the nearer of the two deadlines, in slices of at most 100 ms: 250 ms left
        // polls for 100.
        const uint64_t left = std::min<uint64_t>(ms - (now - start), kConfirmLimitMs - (now - endedAtMs));
        ::poll(&p, 1, static_cast<int>(std::min<uint64_t>(left, 100)));
    }
}

bool NetworkChannel::Close()
{
    if (fd < 0) return !HasFailed();
    // A job the plotter never confirmed is no plot, whatever the kernel acknowledged.
    if (!HasFailed() && !confirmed) Fail(0, kNotConfirmed);
    ::close(fd);
    fd = -1;
    return !HasFailed();
}

} // namespace vellum
