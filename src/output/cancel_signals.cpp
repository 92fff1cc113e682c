/*
 * Turns cancel signals into a count that can be polled and a pipe that can be watched. The handler
 * keeps to assignments and write, which are allowed in a signal handler, and the pipe is made
 * before the handlers are installed.
 */
#include "output/cancel_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vellum {
namespace {

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t first = 0;
int wakeRead = -1;
int wakeWrite = -1;

void OnCancelSignal(int signal)
{
    if (received < 2) received = received + 1;
    if (first == 0) first = signal;
    if (wakeWrite >= 0) {
        // The interrupted code may be about to read errno, which a failed write would change.
        const int saved = errno;
        const char byte = 1;
        // A full pipe already says that a signal came.
        if (::write(wakeWrite, &byte, 1) < 0) {}
        errno = saved;
    }
}

} // namespace

bool InstallCancelSignals()
{
    received = 0;
    first = 0;
    if (wakeRead < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    } else {
        char drained[64];
        // Ends only because the pipe is non-blocking: once empty, read fails instead of waiting.
        while (::read(wakeRead, drained, sizeof drained) > 0) {}
    }
    struct sigaction sa {};
    sa.sa_handler = OnCancelSignal; // no SA_RESTART: a wait for the line ends at once
    sigemptyset(&sa.sa_mask);
    // Blocks the other cancel signals while the handler runs, so no count is lost between reading
    // and storing it.
    for (const int signal : kCancelSignals) sigaddset(&sa.sa_mask, signal);
    for (const int signal : kCancelSignals) ::sigaction(signal, &sa, nullptr);
    return wakeRead >= 0;
}

int CancelSignalCount() { return received; }

int FirstCancelSignal() { return first; }

int CancelSignalFd() { return wakeRead; }

} // namespace vellum
