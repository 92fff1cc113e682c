#include "output/plotter.h"

#include "model/units.h"
#include "output/debug_trace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <charconv>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellum;

namespace {

constexpr size_t kFileBuffer = 1 << 20;
constexpr uint64_t kFileWriteBehind = 8 << 20;

} // namespace

CPlotter::CPlotter(PlotterChannels ch) : channels(std::move(ch)), clock(channels.clock ? *channels.clock : SystemClock())
{
    if (!channels.deviceForPort)
        channels.deviceForPort = [](int n) { return "/dev/ttyS" + std::to_string(n - 1); };
    if (!channels.makeSerialLine) channels.makeSerialLine = MakeTermiosLine;
    if (!channels.makePortBus) channels.makePortBus = [] { return std::shared_ptr<PortBus>(MakePpdevBus()); };
}

CPlotter::~CPlotter() { Close(); }

bool CPlotter::IsOpen() const { return toFile ? file != nullptr : (serial || lpt); }

bool CPlotter::Open(PlotterSettings s, const std::string& path)
{
    Close();
    if (s.plotterLanguage != 1 && s.plotterLanguage != 2) return false;
    toFile = !path.empty();
    filePath = path;
    settings = s;
    const bool hpgl = s.plotterLanguage == 1;
    initCommand = hpgl ? "IN;PU0,0;" : ";:";
    endCommand = hpgl ? "PU;PG;" : "@;";
    penUpCommand = hpgl ? "PU" : "U";
    penDownCommand = hpgl ? "PD" : "D";
    pendingText.clear();
    pendingRest.clear();

    if (toFile) return OpenFile();
    try {
        if (s.useSerialPort) {
            serial = std::make_unique<CSerialPort>(channels.deviceForPort, channels.makeSerialLine(), clock);
            serial->Open(s.portNumber, s.baudRate, s.parity, static_cast<uint8_t>(s.dataBits), s.stopBits,
                         s.flowControl, true);
        } else {
            portBus = channels.makePortBus();
            lpt = std::make_unique<CLptPort>(*portBus, clock);
            lpt->Open(s.portNumber);
        }
    } catch (const PortFailure&) {
        serial.reset();
        lpt.reset();
        portBus.reset();
        return false;
    }
    return true;
}

bool CPlotter::OpenFile()
{
    // Written beside the target under a temporary name, so an existing plot file survives until
    // the new one is complete.
    tempPath = filePath + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        tempPath.clear();
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file = ::fdopen(fd, "w+");
    if (!file) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        tempPath.clear();
        return false;
    }
    // The stream's own buffer is a few kilobytes: a system call every few commands.
    fileBuffer.resize(kFileBuffer);
    std::setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
    fileFailed = false;
    fileBytes = fileFlushedTo = 0;
    return true;
}

bool CPlotter::CloseFile()
{
    bool ok = !fileFailed && std::fflush(file) == 0 && !std::ferror(file);
    // A removed medium or a full disk may only show when the data reaches it.
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    fileBuffer = std::vector<char>();
    if (ok && std::rename(tempPath.c_str(), filePath.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tempPath.c_str());
    tempPath.clear();
    return ok;
}

bool CPlotter::Close()
{
    if (!IsOpen()) return true;
    if (toFile) return CloseFile();
    if (serial) {
        serial->Close(); // never raises
        serial.reset();
    }
    if (lpt) {
        lpt->Close();
        lpt.reset();
        portBus.reset();
    }
    return true;
}

bool CPlotter::IsReady()
{
    if (!IsOpen()) return false;
    if (!serial) return true;
    try {
        return serial->IsReady();
    } catch (const PortFailure&) {
        return false; // a status query the system refused: not ready, and the job retries
    }
}

size_t CPlotter::FormatPoint(char (&buffer)[40], const std::string& pen, int32_t x, int32_t y) const
{
    const int32_t cx = RoundToUnit(static_cast<double>(x) * static_cast<double>(settings.horzCompensation));
    const int32_t cy = RoundToUnit(static_cast<double>(y) * static_cast<double>(settings.vertCompensation));
    // "%s%d,%d;" of the pen mnemonic and the two numbers, without a format parser per point.
    // The mnemonics are at most two characters and each number at most eleven.
    char* p = buffer;
    p = std::copy(pen.begin(), pen.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(pen.size(), 2)), p);
    p = std::to_chars(p, buffer + 16, cx).ptr;
    *p++ = ',';
    p = std::to_chars(p, buffer + 30, cy).ptr;
    *p++ = ';';
    return static_cast<size_t>(p - buffer);
}

std::string CPlotter::MoveCommand(int32_t x, int32_t y) const
{
    char buffer[40];
    return std::string(buffer, FormatPoint(buffer, penUpCommand, x, y));
}

bool CPlotter::SendPoint(const std::string& pen, int32_t x, int32_t y)
{
    char buffer[40];
    return SendText(std::string_view(buffer, FormatPoint(buffer, pen, x, y)));
}

bool CPlotter::SendText(std::string_view text)
{
    if (!IsOpen()) return false;
    if (!IsReady()) {
        clock.SleepMs(kNotReadyPauseMs);
        return false;
    }
    const bool retry = !pendingRest.empty() && text == pendingText;
    const size_t owed = retry ? 0 : pendingRest.size();
    std::string joined;
    if (owed > 0) joined = pendingRest + std::string(text);
    const std::string_view out = retry ? std::string_view(pendingRest) : owed > 0 ? std::string_view(joined) : text;
    const size_t delivered = Deliver(out);
    if (delivered == out.size()) {
        pendingText.clear();
        pendingRest.clear();
        return true;
    }
    if (retry || delivered < owed) {
        pendingRest.erase(0, delivered);
    } else if (delivered > owed) {
        pendingText = std::string(text);
        pendingRest = pendingText.substr(delivered - owed);
    } else {
        // The broken command is complete and none of this one went out: nothing is owed.
        pendingText.clear();
        pendingRest.clear();
    }
    return false;
}

bool CPlotter::SendWithin(const std::string& text, uint32_t ms)
{
    const uint64_t start = clock.NowMs();
    while (!Send(text)) {
        if (!IsOpen() || clock.NowMs() - start >= ms) return false;
    }
    return true;
}

size_t CPlotter::Deliver(std::string_view out)
{
    if (toFile) return DeliverFile(out);
    if (serial) return DeliverSerial(out);
    return DeliverParallel(out);
}

size_t CPlotter::DeliverFile(std::string_view out)
{
    // One thread writes the plot file; the stream's lock per command is pure cost.
    const size_t n = ::fwrite_unlocked(out.data(), 1, out.size(), file);
    if (n != out.size()) fileFailed = true;
    fileBytes += n;
    // Start the disk on what the stream has passed on, so the final sync has little left to wait for.
    if (fileBytes - fileFlushedTo >= kFileWriteBehind + kFileBuffer) {
        const uint64_t upTo = fileBytes - kFileBuffer;
        ::sync_file_range(::fileno(file), static_cast<off_t>(fileFlushedTo), static_cast<off_t>(upTo - fileFlushedTo),
                          SYNC_FILE_RANGE_WRITE);
        fileFlushedTo = upTo;
    }
    return n;
}

size_t CPlotter::DeliverSerial(std::string_view out)
{
    SerialWrite record;
    try {
        uint32_t errors = 0;
        serial->ClearErrors(errors);
        serial->Write(out.data(), out.size(), record, nullptr);
        for (int pass = 0; pass < kWritePasses && !record.Done(); ++pass) {
            serial->WaitForWrite(record, kWritePassMs);
            size_t transferred = 0;
            serial->GetWriteResult(record, transferred, false);
            if (!record.Done() && channels.yieldEvents) channels.yieldEvents();
        }
    } catch (const PortFailure&) {
    }
    // The record owns its bytes; what it did not deliver is simply dropped with it.
    return record.transferred;
}

size_t CPlotter::DeliverParallel(std::string_view out)
{
    size_t sent = 0;
    try {
        lpt->WriteData(reinterpret_cast<const uint8_t*>(out.data()), out.size(), &sent);
    } catch (const PortFailure&) {
    }
    return sent;
}
