#include "output/plotter.h"

#include "model/units.h"
#include "output/debug_trace.h"
#include "output/destination.h"
#include "output/file_channel.h"
#include "output/lpt_port.h"
#include "output/network_channel.h"
#include "output/parallel_channel.h"
#include "output/plain_device_channel.h"
#include "output/serial_channel.h"

#include <algorithm>
#include <charconv>

using namespace vellum;

namespace vellum {

std::string ParallelDevice(int portNumber) { return "/dev/parport" + std::to_string(portNumber - 1); }

} // namespace vellum

CPlotter::CPlotter(PlotterChannels ch)
    : channels(std::move(ch)), clock(channels.clock ? *channels.clock : SystemClock())
{
    if (!channels.deviceForPort) channels.deviceForPort = DefaultSerialDevice;
    if (!channels.makeSerialLine) channels.makeSerialLine = MakeTermiosLine;
    if (!channels.makePortBus) channels.makePortBus = [] { return std::shared_ptr<PortBus>(MakePpdevBus()); };
}

CPlotter::~CPlotter() { Close(); }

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
    encoder = PointListEncoder(encodingChoice);
    unsent.clear();
    positioned = relative = false;
    recent.clear();
    recentBytes = 0;
    handedBytes = 0;
    failure = ChannelFailure{};

    channel = toFile ? OpenChannel(std::make_unique<FileChannel>(path, fileHoldWatcher)) : OpenDevice(s);
    if (!channel) return false;
    lastTakenMs = clock.NowMs();
    return true;
}

std::unique_ptr<Channel> CPlotter::OpenDevice(const PlotterSettings& s)
{
    if (channels.makeDeviceChannel) {
        auto made = channels.makeDeviceChannel(s, failure);
        if (made) failure.device = made->Device();
        return made;
    }
    if (s.useSerialPort) {
        if (s.portNumber < 1 || s.portNumber > 255) {
            failure.device = "serial port " + std::to_string(s.portNumber);
            failure.detail = "there is no such serial port";
            return nullptr;
        }
        const std::string where = channels.deviceForPort(s.portNumber);
        failure.device = where;
        Destination destination;
        if (!Destination::Parse(where, destination, failure.detail)) return nullptr;
        if (destination.kind == Destination::kNetwork)
            return OpenChannel(std::make_unique<NetworkChannel>(destination.host, destination.port, clock));
        // A device that is not a terminal (a USB printer, a FIFO) takes no line settings.
        if (IsPlainDevice(where)) return OpenChannel(std::make_unique<PlainDeviceChannel>(where, clock));
        auto port = std::make_unique<CSerialPort>(channels.deviceForPort, channels.makeSerialLine());
        const int flowControl = handshake == BufferHandshake::kNone ? s.flowControl : 0;
        try {
            port->Open(s.portNumber, s.baudRate, s.parity, static_cast<uint8_t>(s.dataBits), s.stopBits, flowControl,
                       true);
        } catch (const PortFailure&) {
            failure.error = port->LastError();
            if (failure.error == 0) failure.detail = "the line settings were refused";
            return nullptr;
        }
        auto serial = std::make_unique<SerialChannel>(std::move(port), failure.device, flowControl, s.baudRate, clock);
        if (handshake == BufferHandshake::kNone) return serial;
        SerialChannel& answers = *serial; // owned by the handshake from here on
        return std::make_unique<HandshakeChannel>(
            std::move(serial),
            [&answers](char* into, size_t most, uint32_t ms) { return answers.Read(into, most, ms); }, handshake,
            s.baudRate, clock);
    }
    failure.device = ParallelDevice(s.portNumber);
    std::shared_ptr<PortBus> bus = channels.makePortBus();
    try {
        auto lpt = std::make_unique<CLptPort>(*bus, clock);
        lpt->Open(s.portNumber);
        return std::make_unique<ParallelChannel>(bus, std::move(lpt), failure.device);
    } catch (const PortFailure&) {
        failure.error = bus->LastError();
        if (failure.error == 0)
            failure.detail = CLptPort::DetectedPorts().empty() ? "this machine has no parallel port that answers"
                                                               : "no such parallel port on this machine";
        return nullptr;
    }
}

template <class ChannelType>
std::unique_ptr<Channel> CPlotter::OpenChannel(std::unique_ptr<ChannelType> opening)
{
    if (opening->Open()) return opening;
    failure = opening->Failure();
    return nullptr;
}

bool CPlotter::Close()
{
    if (!channel) return true;
    const bool ok = channel->Close();
    // The reason outlives the channel, so a caller can still say why the close failed.
    if (channel->HasFailed()) failure = channel->Failure();
    channel.reset();
    return ok;
}

void CPlotter::Abandon()
{
    if (!channel) return;
    channel->Abandon();
    if (channel->HasFailed()) failure = channel->Failure();
    channel.reset();
}

ChannelFailure CPlotter::Failure() const
{
    if (channel && channel->HasFailed()) return channel->Failure();
    return failure;
}

bool CPlotter::IsReady() { return channel && channel->IsReady(); }

void CPlotter::Compensate(int32_t x, int32_t y, int32_t& cx, int32_t& cy) const
{
    // A factor of 1 leaves every point as it is, and most plotters need no other.
    cx = settings.horzCompensation == 1.0f
             ? x
             : RoundToUnit(static_cast<double>(x) * static_cast<double>(settings.horzCompensation));
    cy = settings.vertCompensation == 1.0f
             ? y
             : RoundToUnit(static_cast<double>(y) * static_cast<double>(settings.vertCompensation));
}

size_t CPlotter::FormatPoint(char* buffer, const std::string& pen, int32_t x, int32_t y) const
{
    int32_t cx = 0, cy = 0;
    Compensate(x, y, cx, cy);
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

void CPlotter::SetEncoding(EncodingChoice choice)
{
    encodingChoice = choice;
    encoder = PointListEncoder(choice);
}

bool CPlotter::SendUnsent()
{
    if (unsent.empty()) return true;
    if (!SendText(unsent)) return false;
    unsent.clear();
    return true;
}

bool CPlotter::SendEncodedPoint(bool penDown, int32_t x, int32_t y)
{
    if (!SendUnsent()) return false;
    int32_t cx = 0, cy = 0;
    Compensate(x, y, cx, cy);
    // A move too long for a plotter's 32-bit numbers goes as an absolute command, as a block's
    // first point does.
    if (positioned && !PointListEncoder::MoveFits(int64_t(cx) - lastX, int64_t(cy) - lastY) && !Flush()) return false;
    char buffer[40];
    if (!positioned) {
        // The first point of a block: one absolute command, as in the classic stream.
        if (!SendText(std::string_view(buffer, FormatPoint(buffer, penDown ? penDownCommand : penUpCommand, x, y))))
            return false;
        Compensate(x, y, lastX, lastY);
        positioned = true;
        return true;
    }
    if (!encoder.Fits(penDown) && !SendList()) return false;
    // Deltas between rounded absolute positions: the pen lands exactly where the classic stream
    // puts it, however long the list.
    encoder.Add(penDown, int64_t(cx) - lastX, int64_t(cy) - lastY);
    lastX = cx;
    lastY = cy;
    return true;
}

bool CPlotter::SendList()
{
    // A compact list switches the plotter to relative mode the first time.
    const bool enterRelative = encodingChoice.encoding == OutputEncoding::kCompact && !relative;
    unsent = encoder.Take(enterRelative);
    if (enterRelative) relative = true;
    return SendUnsent();
}

bool CPlotter::Flush()
{
    if (!channel || !Encoded()) return true;
    if (!SendUnsent()) return false;
    if (!encoder.Empty() && !SendList()) return false;
    if (relative) {
        if (!SendText("PA;")) return false;
        relative = false;
    }
    positioned = false;
    return true;
}

bool CPlotter::SendPolyline(vellum::PointSpan points)
{
    if (points.empty()) return true;
    if (!toFile || Encoded()) {
        bool taken = true;
        for (size_t i = 0; i < points.size(); ++i)
            taken = (i == 0 ? MoveTo(points[i].x, points[i].y) : DrawTo(points[i].x, points[i].y)) && taken;
        return taken;
    }
    // A command at a time costs a write and a clock reading each, more than formatting it.
    polylineText.resize(points.size() * kPointRoom);
    size_t used = 0;
    for (size_t i = 0; i < points.size(); ++i)
        used += FormatPoint(&polylineText[used], i == 0 ? penUpCommand : penDownCommand, points[i].x, points[i].y);
    polylineText.resize(used);
    if (!SendText(polylineText)) return false;
    if (pointWatcher)
        for (size_t i = 0; i < points.size(); ++i) pointWatcher(i > 0, points[i].x, points[i].y);
    return true;
}

bool CPlotter::SendPoint(const std::string& pen, int32_t x, int32_t y)
{
    const bool penDown = &pen == &penDownCommand;
    bool taken = false;
    if (Encoded()) {
        taken = SendEncodedPoint(penDown, x, y);
    } else {
        char buffer[40];
        taken = SendText(std::string_view(buffer, FormatPoint(buffer, pen, x, y)));
    }
    if (taken && pointWatcher) pointWatcher(penDown, x, y);
    return taken;
}

bool CPlotter::SendText(std::string_view text)
{
    if (!channel || channel->HasFailed()) return false;
    if (!channel->IsReady()) {
        if (!channel->HasFailed()) channel->WaitReady(kNotReadyPauseMs);
        return false;
    }
    const bool retry = !pendingRest.empty() && text == pendingText;
    const size_t owed = retry ? 0 : pendingRest.size();
    std::string joined;
    if (owed > 0) joined = pendingRest + std::string(text);
    const std::string_view out = retry ? std::string_view(pendingRest) : owed > 0 ? std::string_view(joined) : text;
    const size_t delivered = Deliver(out);
    if (channel->QueueLimit() > 0) {
        // The owed rest belongs to the command remembered last; the new text is one of its own.
        if (retry || owed > 0) Remember(pendingText, std::min(delivered, retry ? delivered : owed), true);
        if (!retry && delivered > owed) Remember(text, delivered - owed, false);
    }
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

size_t CPlotter::Deliver(std::string_view out)
{
    size_t delivered = 0;
    for (int pass = 0; pass < kWritePasses && delivered < out.size(); ++pass) {
        const ChannelAnswer answer = channel->Write(out.substr(delivered), kWritePassMs);
        if (answer.kind == ChannelAnswer::kFailed) break;
        if (answer.taken > 0) {
            delivered += answer.taken;
            handedBytes += answer.taken;
            lastTakenMs = clock.NowMs();
        }
        if (delivered < out.size() && channels.yieldEvents) channels.yieldEvents();
    }
    return delivered;
}

void CPlotter::Remember(std::string_view text, size_t handed, bool continuesLast)
{
    if (continuesLast && !recent.empty()) {
        recent.back().handed += handed;
    } else {
        recent.push_back(Handed{std::string(text), handed});
    }
    recentBytes += handed;
    // Enough to cover the deepest queue the channel allows, and the command it may cut.
    while (recent.size() > 1 && recentBytes - recent.front().handed >= channel->QueueLimit()) {
        recentBytes -= recent.front().handed;
        recent.pop_front();
    }
}

size_t CPlotter::Discard()
{
    if (!channel) return 0;
    // Points not yet sent are dropped with the rest; the next point is an absolute one.
    encoder = PointListEncoder(encodingChoice);
    unsent.clear();
    positioned = false;
    const size_t droppedBytes = channel->Discard();
    handedBytes -= std::min<uint64_t>(handedBytes, droppedBytes);
    size_t dropped = droppedBytes;
    if (dropped == 0) return 0;
    // Walk back over the commands whose bytes never reached the line.
    while (!recent.empty()) {
        Handed& last = recent.back();
        if (dropped < last.handed) {
            // The cut falls inside this command: the rest of it is owed.
            last.handed -= dropped;
            pendingText = last.text;
            pendingRest = last.text.substr(last.handed);
            break;
        }
        dropped -= last.handed;
        recent.pop_back();
        // Dropped from its first byte on: nothing of it reached the plotter and nothing is owed.
        pendingText.clear();
        pendingRest.clear();
        if (dropped == 0) break;
    }
    recent.clear();
    recentBytes = 0;
    return droppedBytes;
}

ChannelAnswer::Kind CPlotter::Drain(uint32_t ms)
{
    if (!channel) return ChannelAnswer::kFailed;
    const size_t before = channel->Queued();
    const ChannelAnswer answer = channel->Drain(ms);
    if (answer.kind == ChannelAnswer::kTaken || channel->Queued() < before) lastTakenMs = clock.NowMs();
    return answer.kind;
}

uint64_t CPlotter::HeldMs()
{
    const uint64_t now = clock.NowMs();
    return now > lastTakenMs ? now - lastTakenMs : 0;
}
