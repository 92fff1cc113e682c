#include "output/serial_line.h"

#include "output/serial_baud.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace vellum {
namespace {

// Pseudo-terminals and some adapters have no modem lines; their ioctls answer with these.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

// The device majors of pseudo-terminal slaves: the Unix 98 ones and the old BSD ones.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;
}

// Another program holds the device (our lock, or the tty layer's exclusive mode).
bool HeldElsewhere(int err) { return err == EWOULDBLOCK || err == EBUSY; }

// The termios constant of a standard rate, B0 for any other.
speed_t StandardSpeed(int baud)
{
    static const std::pair<int, speed_t> kRates[] = {
        {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto& [rate, speed] : kRates)
        if (rate == baud) return speed;
    return B0;
}

class TermiosLine final : public SerialLine {
public:
    ~TermiosLine() override { Close(); }

    bool Open(const std::string& device) override
    {
        Close();
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A tty held in exclusive mode by another program refuses a second opener so.
            if (HeldElsewhere(errno)) errno = EBUSY;
            return Fail();
        }
        // Exclusive: no second opener through the tty layer, and none of our kind through a lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
            if (HeldElsewhere(errno)) errno = EBUSY;
            return FailAndClose();
        }
        countsQueue = !IsPseudoTerminal(fd);

        // A binary line: no echo, no line editing, no output processing, no signals.
        termios t{};
        if (::tcgetattr(fd, &t) != 0) return FailAndClose();
        t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag |= CREAD | CLOCAL;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(fd, TCSANOW, &t) != 0) return FailAndClose();

        soft = SerialState{};
        int lines = 0;
        if (::ioctl(fd, TIOCMGET, &lines) == 0) {
            soft.dtrControl = (lines & TIOCM_DTR) ? SerialState::kDtrEnable : SerialState::kDtrDisable;
            soft.rtsControl = (lines & TIOCM_RTS) ? SerialState::kRtsEnable : SerialState::kRtsDisable;
        }
        ReadCounters(counters);
        return true;
    }

    bool Close() override
    {
        if (fd < 0) return true;
        // Exclusivity belongs to this opener only; a device held open elsewhere must be usable again.
        ::ioctl(fd, TIOCNXCL);
        const int r = ::close(fd);
        fd = -1;
        if (r != 0) return Fail();
        return true;
    }

    bool GetState(SerialState& state) override
    {
        termios t{};
        if (::tcgetattr(fd, &t) != 0) return Fail();
        state = soft;
        const int baud = GetLineBaud(fd);
        if (baud < 0) return Fail();
        state.baudRate = baud;
        switch (t.c_cflag & CSIZE) {
        case CS5: state.byteSize = 5; break;
        case CS6: state.byteSize = 6; break;
        case CS7: state.byteSize = 7; break;
        default: state.byteSize = 8; break;
        }
        if (!(t.c_cflag & PARENB))
            state.parity = SerialState::kNoParity;
        else if (t.c_cflag & CMSPAR)
            state.parity = (t.c_cflag & PARODD) ? SerialState::kMarkParity : SerialState::kSpaceParity;
        else
            state.parity = (t.c_cflag & PARODD) ? SerialState::kOddParity : SerialState::kEvenParity;
        // With five data bits the UART gives one and a half stop bits for CSTOPB.
        if (t.c_cflag & CSTOPB)
            state.stopBits = state.byteSize == 5 ? SerialState::kOnePointFiveStopBits : SerialState::kTwoStopBits;
        else
            state.stopBits = SerialState::kOneStopBit;
        state.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
        state.outX = (t.c_iflag & IXON) != 0;
        state.inX = (t.c_iflag & IXOFF) != 0;
        state.xonChar = t.c_cc[VSTART];
        state.xoffChar = t.c_cc[VSTOP];
        return true;
    }

    bool SetState(const SerialState& state) override
    {
        termios t{};
        if (::tcgetattr(fd, &t) != 0) return Fail();
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        switch (state.byteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
        }
        switch (state.parity) {
        case SerialState::kOddParity: t.c_cflag |= PARENB | PARODD; break;
        case SerialState::kEvenParity: t.c_cflag |= PARENB; break;
        case SerialState::kMarkParity: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case SerialState::kSpaceParity: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        if (state.stopBits != SerialState::kOneStopBit) t.c_cflag |= CSTOPB;
        // The kernel honours CTS itself (and then drives RTS from the receive buffer); DSR it does not,
        // so the DSR modes are enforced by the transmit-hold status.
        if (state.outxCtsFlow) t.c_cflag |= CRTSCTS;
        t.c_iflag &= ~(IXON | IXOFF);
        if (state.outX) t.c_iflag |= IXON;
        if (state.inX) t.c_iflag |= IXOFF;
        t.c_cc[VSTART] = state.xonChar;
        t.c_cc[VSTOP] = state.xoffChar;
        const speed_t standard = StandardSpeed(state.baudRate);
        if (standard != B0 && ::cfsetspeed(&t, standard) != 0) return Fail();
        if (::tcsetattr(fd, TCSANOW, &t) != 0) return Fail();
        if (standard == B0 && !SetLineBaud(fd, state.baudRate)) return Fail();

        // Nothing is ever received, so a line in handshake mode stays asserted.
        if (!DriveLine(TIOCM_DTR, state.dtrControl != SerialState::kDtrDisable)) return false;
        if (!state.outxCtsFlow && !DriveLine(TIOCM_RTS, state.rtsControl != SerialState::kRtsDisable)) return false;
        soft = state;
        return true;
    }

    bool ClearErrors(uint32_t& errors, SerialStatus* status) override
    {
        errors = 0;
        serial_icounter_struct now{};
        if (ReadCounters(now)) {
            if (now.buf_overrun != counters.buf_overrun) errors |= kRxOver;
            if (now.overrun != counters.overrun) errors |= kOverrun;
            if (now.parity != counters.parity) errors |= kRxParity;
            if (now.frame != counters.frame) errors |= kFrame;
            if (now.brk != counters.brk) errors |= kBreak;
            counters = now;
        }
        if (!status) return true;

        *status = SerialStatus{};
        int lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
        if (::ioctl(fd, TIOCMGET, &lines) != 0) {
            if (!NoModemLines(errno)) return Fail();
            lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
        }
        status->ctsHold = soft.outxCtsFlow && !(lines & TIOCM_CTS);
        status->dsrHold = soft.outxDsrFlow && !(lines & TIOCM_DSR);
        // The kernel stops output on XOFF; we see it as an output queue that takes nothing more.
        if (soft.outX) {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 0);
            if (r < 0) return Fail();
            status->xoffHold = r == 0;
        }
        const long queued = OutputQueued();
        if (queued < 0) return false;
        status->outQueue = static_cast<uint32_t>(queued);
        return true;
    }

    long Write(const uint8_t* data, size_t length) override
    {
        const ssize_t n = ::write(fd, data, length);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EAGAIN || errno == EINTR) return 0;
        Fail();
        return -1;
    }

    int WaitWritable(uint32_t ms) override
    {
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(ms));
        if (r < 0) return errno == EINTR ? 0 : (Fail(), -1);
        if (r == 0) return 0;
        // The far end of the line went away (an adapter pulled out, a closed pseudo-terminal).
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lastError = EIO;
            return -1;
        }
        return 1;
    }

    long Read(uint8_t* data, size_t length, uint32_t ms) override
    {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(ms));
        if (r < 0) return errno == EINTR ? 0 : (Fail(), -1);
        if (r == 0) return 0;
        if (!(p.revents & POLLIN)) {
            lastError = EIO; // hung up with nothing left to read
            return -1;
        }
        const ssize_t n = ::read(fd, data, length);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EAGAIN || errno == EINTR) return 0;
        Fail();
        return -1;
    }

    long DiscardOutput(bool stopFirst) override
    {
        // Restarting the output also ends a receiver's XOFF hold, which the kernel keeps in the
        // same place; so XON/XOFF lines are counted while they run.
        if (stopFirst && ::tcflow(fd, TCOOFF) != 0) return Fail(), -1;
        const long queued = OutputQueued();
        const bool flushed = queued >= 0 && ::tcflush(fd, TCOFLUSH) == 0;
        const int flushError = errno;
        if (stopFirst && ::tcflow(fd, TCOON) != 0) return Fail(), -1;
        if (!flushed) {
            lastError = flushError;
            return -1;
        }
        return queued;
    }

    long OutputQueued() override
    {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
            Fail();
            return -1;
        }
        return queued;
    }

    bool CountsQueue() const override { return countsQueue; }

    int LastError() const override { return lastError; }

private:
    bool Fail()
    {
        lastError = errno;
        return false;
    }
    bool FailAndClose()
    {
        lastError = errno;
        ::close(fd);
        fd = -1;
        return false;
    }
    bool DriveLine(int line, bool on)
    {
        if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 || NoModemLines(errno)) return true;
        return Fail();
    }
    bool ReadCounters(serial_icounter_struct& c) { return ::ioctl(fd, TIOCGICOUNT, &c) == 0; }

    int fd = -1;
    int lastError = 0;
    bool countsQueue = true;
    SerialState soft;                  // the settings termios cannot hold (DSR flow, line controls, limits)
    serial_icounter_struct counters{}; // error counters at the last query
};

} // namespace

std::unique_ptr<SerialLine> MakeTermiosLine() { return std::make_unique<TermiosLine>(); }

} // namespace vellum
