// virtualplotter: a plotter on a pseudo-terminal. It prints the device path a sender should open,
// takes bytes off the line no faster than the line rate into a buffer of a chosen size, empties
// the buffer at a chosen plotting rate, and holds the sender with XOFF while the buffer is nearly
// full, releasing it with XON once it has drained. It prints "receiving" when the first byte
// arrives. On SIGTERM or SIGINT it takes what is still on the line, then writes what it
// received, its figures and, when asked, a picture of the plot.
// For tests of a misbehaving line it can fail on purpose once a number of bytes has arrived:
// hold the line with XOFF and read nothing for a while or for good (printing "held", then
// "released"), or vanish like an unplugged adapter, closing its end so the sender's writes fail
// (printing "vanished"); after vanishing it waits for the stop and still writes what it got.
// With --tcp it is a network plotter on 127.0.0.1 instead, printing HOST:PORT: it holds by not
// reading, and vanishes with a reset. Once a sender ends its stream it closes the connection, as
// a network plotter confirms a job, and serves the next sender.
// With --stats-every it also rewrites its figures while it runs, so a test can wait for a number
// of bytes or a hold to have happened instead of guessing how long that takes.
// With --mechanics (or any of --pen-speed, --travel-speed, --lift-ms) it moves like a pen
// plotter: it takes a command out of its buffer only once it has carried out the one before, at
// the pen's speeds and lift time (defaults of a mid-range pen plotter: 400 mm/s down, 600 mm/s
// up, 30 ms a lift or drop, 0.025 mm a step), so the buffer fills, XOFF holds the sender and the
// job on the line takes the time the plot takes; plot_seconds is that time, from the first byte
// to the last command done. The figures always give the pen's travel down and up and its lifts.
#include "pen_mechanics.h"
#include "plot_render.h"
#include "plotter_dialogue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

struct Options {
    long baud = 9600;      // bits per second, ten bits a byte
    long buffer = 1024;    // bytes the plotter holds
    long plotRate = 0;     // bytes per second it plots out of the buffer; 0: as fast as they come
    std::string record;    // every byte received
    std::string stats;     // the figures, else standard error
    long statsEveryMs = 0; // also while running, this often; 0: only at the stop
    std::string png;
    int pngWidth = 1600, pngHeight = 600;
    long holdAt = -1;         // bytes received before the line is held on purpose; -1: never
    double holdFor = -1;      // seconds that hold lasts; negative: until stopped
    long vanishAt = -1;       // bytes received before the plotter's end of the line goes away; -1: never
    long tcpPort = -1;        // a network plotter on 127.0.0.1 at this port (0: any free one); -1: a pty
    PlotterDialogue dialogue; // handshakes and identification over the line
    bool mechanics = false;   // carry out the commands at the pace below, instead of the plot rate
    PenPace pace;
};

const char* const kUsage =
    "Usage: virtualplotter [--baud N] [--buffer BYTES] [--plot-rate BYTES_PER_S] [--record FILE]\n"
    "                      [--stats FILE [--stats-every MS]] [--png FILE [--png-size WxH]]\n"
    "                      [--hold-at BYTES --hold-for SECONDS|forever] [--vanish-at BYTES]\n"
    "                      [--tcp PORT]\n"
    "                      [--mechanics] [--pen-speed MM_PER_S] [--travel-speed MM_PER_S] [--lift-ms MS]\n";

bool ParseOptions(int argc, char** argv, Options& o)
{
    bool holdForGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--baud" && hasValue)
            o.baud = std::atol(argv[++i]);
        else if (a == "--buffer" && hasValue)
            o.buffer = std::atol(argv[++i]);
        else if (a == "--plot-rate" && hasValue)
            o.plotRate = std::atol(argv[++i]);
        else if (a == "--record" && hasValue)
            o.record = argv[++i];
        else if (a == "--stats" && hasValue)
            o.stats = argv[++i];
        else if (a == "--stats-every" && hasValue)
            o.statsEveryMs = std::atol(argv[++i]);
        else if (a == "--png" && hasValue)
            o.png = argv[++i];
        else if (a == "--hold-at" && hasValue)
            o.holdAt = std::atol(argv[++i]);
        else if (a == "--vanish-at" && hasValue)
            o.vanishAt = std::atol(argv[++i]);
        else if (a == "--tcp" && hasValue)
            o.tcpPort = std::atol(argv[++i]);
        else if (a == "--mechanics")
            o.mechanics = true;
        else if ((a == "--pen-speed" || a == "--travel-speed" || a == "--lift-ms") && hasValue) {
            const double v = std::atof(argv[++i]);
            if (!(v > 0 || (a == "--lift-ms" && v == 0))) return false;
            (a == "--pen-speed"      ? o.pace.penMmPerS
             : a == "--travel-speed" ? o.pace.travelMmPerS
                                     : o.pace.liftSeconds) = a == "--lift-ms" ? v / 1000 : v;
            o.mechanics = true;
        } else if (o.dialogue.TakeOption(argc, argv, i)) {
            continue;
        } else if (a == "--png-size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.pngWidth, &o.pngHeight) != 2) return false;
        } else if (a == "--hold-for" && hasValue) {
            const std::string v = argv[++i];
            char* end = nullptr;
            o.holdFor = v == "forever" ? -1 : std::strtod(v.c_str(), &end);
            if (end && (end == v.c_str() || *end)) return false;
            holdForGiven = true;
        } else
            return false;
    }
    // A hold needs both where it begins and how long it lasts.
    return o.baud > 0 && o.buffer > 0 && o.plotRate >= 0 && (o.holdAt >= 0) == holdForGiven && o.statsEveryMs >= 0 &&
           (o.statsEveryMs == 0 || !o.stats.empty());
}

double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class Plotter {
public:
    explicit Plotter(const Options& o)
        : options(o), dialogue(o.dialogue), byteRate(double(o.baud) / 10.0),
          high(o.buffer - std::max(1L, o.buffer / 8)), low(o.buffer / 4), pen(o.pace)
    {}

    bool OpenLine(std::string& device) { return options.tcpPort >= 0 ? Listen(device) : OpenPty(device); }

    // A network plotter: one connection on loopback; it holds the sender by not reading, as
    // network plotters do, and its small receive buffer makes that felt at once.
    bool Listen(std::string& device)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const int small = 16384;
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(options.tcpPort));
        socklen_t length = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return false;
        device = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        return true;
    }

    bool OpenPty(std::string& device)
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
        double figuresDue = last;
        while (!stopRequested) {
            const double now = Seconds();
            const double dt = now - last;
            last = now;
            if (master < 0 && listener >= 0 && !vanished) master = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (options.mechanics)
                buffered = double(plotData.size() - CarryOut(now));
            else if (options.plotRate > 0)
                buffered = std::max(0.0, buffered - dt * double(options.plotRate));
            else
                buffered = 0;
            // The line carries at most its rate; credit unused while the line is idle is lost.
            credit = std::min(credit + dt * byteRate, byteRate * 0.05 + 16);
            // Without XON/XOFF the line brings what the sender puts on it, room or not.
            const long room = dialogue.NoXon() ? long(credit) : options.buffer - long(buffered);
            // Reads stop exactly at a fault's byte count, so the fault hits at a known place.
            const long want = std::min({long(credit), room, BytesToNextFault()});
            if (want > 0 && !faultHeld && !vanished && master >= 0) {
                const long n = Take(want);
                credit -= double(n);
                if (n < want) credit = std::min(credit, 1.0); // nothing more waiting: the line is idle
            }
            Converse(now);
            Faults(now);
            Flow(now);
            if (options.statsEveryMs > 0 && now >= figuresDue) {
                // A file that cannot be written is said once; the last figures try again at the end.
                const bool written = WriteFigures(Figures(received.size(), received.size(), lastByte, now));
                figuresDue = written ? now + double(options.statsEveryMs) / 1000.0 : HUGE_VAL;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (holding) holds.emplace_back(holdStart, Seconds());
        holding = false;
        // The figures are those of the line while it ran at its rate, without the rest taken below.
        measuredBytes = received.size();
        measuredLast = lastByte;
        // What the sender put on the line before we were stopped still arrives. The kernel hands
        // it over in steps, so the line counts as empty only after a quiet spell.
        while (!vanished && master >= 0) {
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
            if (!out) ok = CannotWrite(options.record);
        }
        // What is left in the buffer is still carried out, for the figures.
        CarryOut(Seconds(), true);
        const std::string figures = Figures(received.size(), measuredBytes, measuredLast, Seconds());
        if (options.stats.empty())
            std::fputs(figures.c_str(), stderr);
        else
            ok = WriteFigures(figures) && ok;
        if (!options.png.empty())
            if (!RenderStrokes(ParsePenStrokes(received), options.pngWidth, options.pngHeight, options.png))
                ok = CannotWrite(options.png);
        return ok;
    }

private:
    // Carries out the buffered commands whose turn has come by now, or all of them; returns the
    // bytes done. A command that arrives while the pen is idle starts at once, one that waited
    // starts when the one before it is done.
    size_t CarryOut(double now, bool all = false)
    {
        while (all || doneUntil <= now) {
            const size_t end = plotData.find(';', executed);
            if (end == std::string::npos) {
                idle = true;
                break;
            }
            const double start = idle ? std::max(now, doneUntil) : doneUntil;
            idle = false;
            doneUntil = start + pen.Execute(plotData.substr(executed, end - executed));
            executed = end + 1;
        }
        return executed;
    }

    // Says which file could not be written and the system's reason; false, for the exit status.
    static bool CannotWrite(const std::string& path)
    {
        std::fprintf(stderr, "virtualplotter: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }

    // The figures line, of total bytes received. Busy: the share of the time from the first byte to
    // last in which the line carried the measured bytes, out of the time it was not held, since a
    // held line idles for the plotter, not the sender. A hold still going counts up to now.
    std::string Figures(size_t total, size_t measured, double last, double now) const
    {
        const double span = measured > 0 ? last - firstByte : 0.0;
        double held = 0, heldInSpan = 0;
        auto count = [&](double from, double to) {
            held += to - from;
            heldInSpan += std::max(0.0, std::min(to, last) - std::max(from, firstByte));
        };
        for (const auto& [from, to] : holds) count(from, to);
        if (holding) count(holdStart, now);
        const double open = span - heldInSpan;
        const double busy = open > 0 ? 100.0 * double(measured) / (byteRate * open) : 0.0;
        char line[384];
        int n = std::snprintf(line, sizeof line,
                              "received=%zu xoff=%ld seconds=%.3f held_seconds=%.3f line_busy=%.1f%% pen_down_m=%.3f "
                              "pen_up_m=%.3f lifts=%ld",
                              total, xoffs, span, held, std::min(busy, 100.0), pen.PenDownMm() / 1000,
                              pen.PenUpMm() / 1000, pen.Lifts());
        if (options.mechanics && total > 0)
            n += std::snprintf(line + n, sizeof line - size_t(n), " plot_seconds=%.3f", doneUntil - firstByte);
        return line + dialogue.Figures() + "\n";
    }

    // Written whole and then renamed over the stats file while it runs, so a reader never sees
    // half a line.
    bool WriteFigures(const std::string& figures) const
    {
        if (options.statsEveryMs == 0) {
            std::ofstream out(options.stats);
            out << figures;
            return out ? true : CannotWrite(options.stats);
        }
        const std::string part = options.stats + ".part";
        {
            std::ofstream out(part);
            out << figures;
            if (!out) return CannotWrite(part);
        }
        return std::rename(part.c_str(), options.stats.c_str()) == 0 || CannotWrite(options.stats);
    }

    long Take(long want)
    {
        char chunk[65536];
        const ssize_t n = ::read(master, chunk, size_t(std::min<long>(want, sizeof chunk)));
        if (n == 0 && listener >= 0) {
            // The sender ended the job and we have all of it.
            ::close(master);
            master = -1;
            return 0;
        }
        if (n <= 0) return 0;
        const double now = Seconds();
        if (received.empty()) {
            firstByte = now;
            Say("receiving"); // the sender has begun
        }
        lastByte = now;
        received.append(chunk, size_t(n));
        // Only the plot data takes room in the buffer; what finds it full is lost.
        long room = options.buffer - long(std::ceil(buffered));
        std::string data;
        dialogue.Arrive(chunk, size_t(n), now, room, options.buffer, data);
        buffered += double(data.size());
        plotData += data;
        return long(n);
    }

    // Sends the answers that are due, and drops the buffer when asked to.
    void Converse(double now)
    {
        if (dialogue.TakeDiscard()) {
            buffered = 0;
            executed = plotData.size();
        }
        const long room = options.buffer - long(std::ceil(buffered));
        for (const char c : dialogue.Due(now, room, options.buffer)) Send(c);
    }

    // Tells a waiting test what just happened on the line.
    static void Say(const char* what)
    {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }

    long BytesToNextFault() const
    {
        long next = 1L << 30;
        const long got = long(received.size());
        if (options.holdAt >= got && !faultDone) next = options.holdAt - got;
        if (options.vanishAt >= got) next = std::min(next, options.vanishAt - got);
        return next;
    }

    void Faults(double now)
    {
        const long got = long(received.size());
        if (!vanished && options.vanishAt >= 0 && got >= options.vanishAt) {
            // Both ends of the pair go, as when the adapter is pulled: the sender sees a hang-up.
            // A network plotter that is switched off resets the connection.
            if (listener >= 0) {
                linger reset{1, 0};
                ::setsockopt(master, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(listener);
            }
            ::close(master);
            if (keep >= 0) ::close(keep);
            master = keep = listener = -1;
            vanished = true;
            faultHeld = false;
            if (holding) holds.emplace_back(holdStart, now);
            holding = false;
            Say("vanished");
        } else if (!vanished && !faultDone && options.holdAt >= 0 && got >= options.holdAt) {
            faultHeld = faultDone = true;
            releaseAt = now + options.holdFor;
            Flow(now);
            Say("held");
        } else if (faultHeld && options.holdFor >= 0 && now >= releaseAt) {
            faultHeld = false;
            Flow(now);
            Say("released");
        }
    }

    // XOFF while the buffer is nearly full or the line is held on purpose, XON once neither is so.
    void Flow(double now)
    {
        if (vanished || dialogue.NoXon()) return;
        const bool full = holding ? buffered > double(low) : buffered >= double(high);
        if (!holding && (full || faultHeld)) {
            Send(0x13);
            holding = true;
            holdStart = now;
            ++xoffs;
        } else if (holding && !full && !faultHeld) {
            Send(0x11);
            holding = false;
            holds.emplace_back(holdStart, now);
        }
    }

    void Send(char c)
    {
        // Over the network there are no flow characters: not reading is the hold.
        if (listener >= 0 || master < 0) return;
        while (::write(master, &c, 1) != 1 && (errno == EAGAIN || errno == EINTR)) {}
    }

    const Options& options;
    PlotterDialogue dialogue;
    const double byteRate;
    const long high, low;
    int master = -1, keep = -1, listener = -1;
    double buffered = 0;
    bool holding = false; // XOFF sent, XON not yet
    double holdStart = 0;
    std::vector<std::pair<double, double>> holds; // from XOFF to XON, for the figures
    long xoffs = 0;
    bool faultHeld = false, faultDone = false, vanished = false;
    double releaseAt = 0;
    std::string received;
    // The plot data that found room in the buffer, the pen, and how far it has come through it.
    std::string plotData;
    PenMechanics pen;
    size_t executed = 0;
    double doneUntil = 0;
    bool idle = true;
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
        std::fputs(PlotterDialogue::Usage(), stderr);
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
        std::perror(options.tcpPort >= 0 ? "virtualplotter: listening socket" : "virtualplotter: pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", device.c_str());
    std::fflush(stdout);
    plotter.Run();
    return plotter.Finish() ? 0 : 1;
}
