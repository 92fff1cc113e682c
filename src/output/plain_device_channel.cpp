/*
 * Writes a job to a printer device, FIFO or other non-terminal without blocking in the open, and
 * polls in short sleeps where it has to wait. Open takes the descriptor and notes whether it is a
 * FIFO, which decides whether Queued, InFlight and Drain have a queue to count. Failures are
 * recorded in the base channel, and later calls check them before touching the device.
 */
#include "output/plain_device_channel.h"

#include "output/descriptor_write.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

bool IsPlainDevice(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Settled without opening: a FIFO opened here for reading would look like a real reader to its
    // writers.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
    if (!S_ISCHR(st.st_mode)) return false;
    // Only an open descriptor can be asked whether it is a terminal. The flags keep the probe from
    // waiting for a line or making it the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false; // the serial path opens it and reports why it cannot
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return !terminal;
}

PlainDeviceChannel::PlainDeviceChannel(std::string path, Clock& clk) : Channel(std::move(path)), clock(clk) {}

PlainDeviceChannel::~PlainDeviceChannel()
{
    if (fd >= 0) ::close(fd);
}

bool PlainDeviceChannel::Open()
{
    // A reader that goes away must show as a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    ForgetFailure();
    fd = ::open(Device().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A FIFO without a reader yet: nobody is listening on the other end.
        if (errno == ENXIO)
            Fail(0, "nobody reads from it");
        else
            Fail(errno);
        return false;
    }
    // Only a lock held elsewhere refuses the open; a device that does not support locks is used
    // without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Fail(EBUSY);
        ::close(fd);
        fd = -1;
        return false;
    }
    struct stat st {};
    fifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    return true;
}

// Asks the driver for its status, and stops asking once it has answered that it does not know the
// query. Busy alone is no failure: it returns true with busy set.
bool PlainDeviceChannel::PrinterReady(bool& busy)
{
    busy = false;
    if (!printerStatus) return true;
    int status = 0;
    if (::ioctl(fd, LPGETSTATUS, &status) != 0) {
        if (errno == ENOTTY || errno == EINVAL || errno == ENOSYS) {
            printerStatus = false; // not a printer driver: nothing to ask
            return true;
        }
        Fail(errno);
        return false;
    }
    // Paper-out is signalled by a set bit, the next three conditions by a cleared one. Paper comes
    // first, so its reason wins when several hold at once.
    if (status & LP_POUTPA) return Fail(0, "the plotter is out of paper"), false;
    if (!(status & LP_PSELECD)) return Fail(0, "the plotter is off line"), false;
    if (!(status & LP_PERRORP)) return Fail(0, "the plotter reports an error"), false;
    busy = !(status & LP_PBUSY);
    return true;
}

bool PlainDeviceChannel::IsReady()
{
    if (fd < 0 || HasFailed()) return false;
    bool busy = false;
    return PrinterReady(busy) && !busy;
}

void PlainDeviceChannel::WaitReady(uint32_t ms)
{
    // IsReady may itself record a failure, which ends the wait early. With ms at 25 the sleeps are
    // 10, 10 and 5.
    for (uint32_t waited = 0; waited < ms && !IsReady() && !HasFailed(); waited += 10)
        clock.SleepMs(std::min<uint32_t>(10, ms - waited));
}

ChannelAnswer PlainDeviceChannel::Write(std::string_view bytes, uint32_t ms)
{
    if (fd < 0 || HasFailed()) return ChannelAnswer::Failed();
    const DescriptorWrite written = WriteDescriptor(fd, false, bytes, ms, clock);
    if (written.error != 0) return Fail(written.error);
    if (written.hungUp) return Fail(EPIPE, "the device went away");
    return written.taken > 0 ? ChannelAnswer::Taken(written.taken) : ChannelAnswer::NotReady();
}

size_t PlainDeviceChannel::Queued()
{
    // Stays 0 for anything but a FIFO, which lets Drain finish at once on a device.
    int unread = 0;
    // A pipe answers what it holds to either end.
    if (fd < 0 || !fifo || ::ioctl(fd, FIONREAD, &unread) != 0) return 0;
    return static_cast<size_t>(std::max(unread, 0));
}

std::optional<size_t> PlainDeviceChannel::InFlight()
{
    // No value means the amount is unknown, unlike 0; the job's Settle then assumes a held amount
    // instead of counting all as delivered.
    if (!fifo) return std::nullopt;
    return Queued();
}

ChannelAnswer PlainDeviceChannel::Drain(uint32_t ms)
{
    if (fd < 0 || HasFailed()) return ChannelAnswer::Failed();
    // The printer driver hands each write to the device; only a FIFO keeps a queue of its own.
    for (uint32_t waited = 0;; waited += 10) {
        if (Queued() == 0) return ChannelAnswer::Taken(0);
        pollfd p{fd, 0, 0};
        // Hang-up and error are reported even with no events requested. Without this check, bytes
        // left by a vanished reader would be waited for in vain.
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP))) return Fail(EPIPE, "the device went away");
        // Tested after the queue and the poll, so a limit of 0 still looks once.
        if (waited >= ms) return ChannelAnswer::NotReady();
        clock.SleepMs(std::min<uint32_t>(10, ms - waited));
    }
}

bool PlainDeviceChannel::Close()
{
    // An earlier failure keeps its reason. Clearing fd below stops the destructor from closing the
    // number again.
    if (fd >= 0 && ::close(fd) != 0 && !HasFailed()) Fail(errno);
    fd = -1;
    return !HasFailed();
}

} // namespace vellum
