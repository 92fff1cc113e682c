// virtualplotter: a plotter on a pseudo-terminal. It prints the device path a sender should open,
// takes bytes off the line no faster than the line rate into a buffer of a chosen size, empties
// the buffer at a chosen plotting rate, and holds the sender with XOFF while the buffer is nearly
// full, releasing it with XON once it has drained. It prints "receiving" when the first byte
// arrives. On SIGTERM or SIGINT it takes what is still on the line, then writes what it
// received, its figures and, when asked, a picture of the plot.
#include "plot_render.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

struct Options {
    long baud = 9600;     // bits per second, ten bits a byte
    long buffer = 1024;   // bytes the plotter holds
    long plotRate = 0;    // bytes per second it plots out of the buffer; 0: as fast as they come
    std::string record;   // every byte received
    std::string stats;    // the figures, else standard error
    std::string png;
    int pngWidth = 1600, pngHeight = 600;
};

const char* const kUsage =
    "Usage: virtualplotter [--baud N] [--buffer BYTES] [--plot-rate BYTES_PER_S] [--record FILE]\n"
    "                      [--stats FILE] [--png FILE [--png-size WxH]]\n";

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--baud" && hasValue) o.baud = std::atol(argv[++i]);
        else if (a == "--buffer" && hasValue) o.buffer = std::atol(argv[++i]);
        else if (a == "--plot-rate" && hasValue) o.plotRate = std::atol(argv[++i]);
        else if (a == "--record" && hasValue) o.record = argv[++i];
        else if (a == "--stats" && hasValue) o.stats = argv[++i];
        else if (a == "--png" && hasValue) o.png = argv[++i];
        else if (a == "--png-size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.pngWidth, &o.pngHeight) != 2) return false;
        } else return false;
    }
    return o.baud > 0 && o.buffer > 0 && o.plotRate >= 0;
}

double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class Plotter {
public:
    explicit Plotter(const Options& o)
        : options(o), byteRate(double(o.baud) / 10.0), high(o.buffer - std::max(1L, o.buffer / 8)),
          low(o.buffer / 4)
    {
    }

    bool OpenLine(std::string& device)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        device = ::ptsname(master);
        termios t{};
        ::tcgetattr(master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
        // Held open so the line does not hang up between senders.
        keep = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        if (keep < 0) return false;
        ::tcgetattr(keep, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(keep, TCSANOW, &t);
        return true;
    }

    void Run()
    {
        double last = Seconds();
        double credit = 0;
        while (!stopRequested) {
            const double now = Seconds();
            const double dt = now - last;
            last = now;
            if (options.plotRate > 0)
                buffered = std::max(0.0, buffered - dt * double(options.plotRate));
            else
                buffered = 0;
            // The line carries at most its rate; credit unused while the line is idle is lost.
            credit = std::min(credit + dt * byteRate, byteRate * 0.05 + 16);
            const long room = options.buffer - long(buffered);
            const long want = std::min(long(credit), room);
            if (want > 0) {
                const long n = Take(want);
                credit -= double(n);
                if (n > 0) buffered += double(n);
                if (n < want) credit = std::min(credit, 1.0); // nothing more waiting: the line is idle
            }
            Flow();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The figures are those of the line while it ran at its rate, without the rest taken below.
        measuredBytes = received.size();
        measuredLast = lastByte;
        // What the sender put on the line before we were stopped still arrives. The kernel hands
        // it over in steps, so the line counts as empty only after a quiet spell.
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 500) != 1 || Take(1 << 16) == 0) break;
        }
    }

    bool Finish()
    {
        bool ok = true;
        if (!options.record.empty()) {
            std::ofstream out(options.record, std::ios::binary);
            out.write(received.data(), std::streamsize(received.size()));
            ok = bool(out) && ok;
        }
        // Busy: the share of the time from the first byte to the stop in which the line carried data.
        const double span = measuredLast - firstByte;
        const double busy = span > 0 ? 100.0 * double(measuredBytes) / (byteRate * span) : 0.0;
        char line[256];
        std::snprintf(line, sizeof line, "received=%zu xoff=%ld seconds=%.3f line_busy=%.1f%%\n", received.size(),
                      xoffs, span, std::min(busy, 100.0));
        if (options.stats.empty()) {
            std::fputs(line, stderr);
        } else {
            std::ofstream out(options.stats);
            out << line;
            ok = bool(out) && ok;
        }
        if (!options.png.empty())
            ok = RenderStrokes(ParsePenStrokes(received), options.pngWidth, options.pngHeight, options.png) && ok;
        return ok;
    }

private:
    long Take(long want)
    {
        char chunk[65536];
        const ssize_t n = ::read(master, chunk, size_t(std::min<long>(want, sizeof chunk)));
        if (n <= 0) return 0;
        const double now = Seconds();
        if (received.empty()) {
            firstByte = now;
            // Tells a waiting test that the sender has begun.
            std::printf("receiving\n");
            std::fflush(stdout);
        }
        lastByte = now;
        received.append(chunk, size_t(n));
        return long(n);
    }

    void Flow()
    {
        if (!holding && buffered >= double(high)) {
            Send(0x13);
            holding = true;
            ++xoffs;
        } else if (holding && buffered <= double(low)) {
            Send(0x11);
            holding = false;
        }
    }

    void Send(char c)
    {
        while (::write(master, &c, 1) != 1 && (errno == EAGAIN || errno == EINTR)) {
        }
    }

    const Options& options;
    const double byteRate;
    const long high, low;
    int master = -1, keep = -1;
    double buffered = 0;
    bool holding = false;
    long xoffs = 0;
    std::string received;
    double firstByte = 0, lastByte = 0;
    size_t measuredBytes = 0;
    double measuredLast = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // A caller that stopped listening after the device line must not end the plotter.
    std::signal(SIGPIPE, SIG_IGN);

    Plotter plotter(options);
    std::string device;
    if (!plotter.OpenLine(device)) {
        std::perror("virtualplotter: pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", device.c_str());
    std::fflush(stdout);
    plotter.Run();
    return plotter.Finish() ? 0 : 1;
}
