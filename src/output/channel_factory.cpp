/*
 * Turns plotter settings and a job's request into one open channel. A file path wins over
 * everything, then a caller's own makeDeviceChannel, then the parallel or serial port the settings
 * name. A serial port number is first resolved to a destination, which decides between a network,
 * plain device or serial line channel; a serial line with a buffer handshake is wrapped in a
 * further channel. On the port paths the device name goes into failure before the opening is
 * tried, so a null result can name what did not open.
 */
#include "output/channel_factory.h"

#include "output/file_channel.h"
#include "output/lpt_port.h"
#include "output/network_channel.h"
#include "output/parallel_channel.h"
#include "output/plain_device_channel.h"
#include "output/port_bus.h"
#include "output/serial_channel.h"
#include "output/serial_line.h"
#include "output/serial_port.h"

namespace vellum {
namespace {

// The channels with this machine's defaults where none were given.
PlotterChannels Completed(PlotterChannels channels)
{
    if (!channels.deviceForPort) channels.deviceForPort = DefaultSerialDevice;
    if (!channels.makeSerialLine) channels.makeSerialLine = MakeTermiosLine;
    if (!channels.makePortBus) channels.makePortBus = [] { return std::shared_ptr<PortBus>(MakePpdevBus()); };
    if (!channels.clock) channels.clock = &SystemClock();
    return channels;
}

// What a port class raised, as the failure of the device.
void Take(const PortFailure& raised, ChannelFailure& failure)
{
    failure.error = raised.error;
    // A nonzero error code is the reason by itself; the text is taken over only when there is no
    // code.
    if (raised.error == 0) failure.detail = raised.detail;
}

// The channel when its Open succeeds; else null, with its failure kept.
template <class ChannelType>
std::unique_ptr<Channel> Opened(std::unique_ptr<ChannelType> opening, ChannelFailure& failure)
{
    if (opening->Open()) return opening;
    // This replaces the whole failure, a device name set earlier included, and must happen while
    // the channel still exists to be asked.
    failure = opening->Failure();
    return nullptr;
}

std::unique_ptr<Channel> OpenParallelPort(int portNumber, const PlotterChannels& channels, ChannelFailure& failure)
{
    failure.device = ParallelDevice(portNumber);
    std::shared_ptr<PortBus> bus = channels.makePortBus();
    try {
        // The port works on a plain reference to the bus, so the shared pointer is handed to the
        // channel together with the port.
        auto lpt = std::make_unique<CLptPort>(*bus, *channels.clock);
        lpt->Open(portNumber);
        return std::make_unique<ParallelChannel>(bus, std::move(lpt), failure.device);
    } catch (const PortFailure& raised) {
        Take(raised, failure);
        return nullptr;
    }
}

std::unique_ptr<Channel> OpenSerialPort(const PlotterSettings& s, BufferHandshake handshake,
                                        const PlotterChannels& channels, ChannelFailure& failure)
{
    // Checked before resolving, so deviceForPort is not asked about 0 or 256 from here. Without a
    // destination to name, the failure gets a descriptive device text instead.
    if (s.portNumber < 1 || s.portNumber > 255) {
        failure.device = "serial port " + std::to_string(s.portNumber);
        failure.detail = "there is no such serial port";
        return nullptr;
    }
    SerialPortDestination to;
    if (!ResolveSerialPort(s.portNumber, channels, to, failure)) return nullptr;
    Clock& clock = *channels.clock;
    // The network and plain device cases return before the handshake is looked at: a requested
    // handshake has effect on a serial line only.
    switch (to.kind) {
    case SerialPortDestination::kNetwork:
        return Opened(std::make_unique<NetworkChannel>(to.destination.host, to.destination.port, clock), failure);
    case SerialPortDestination::kPlainDevice:
        return Opened(std::make_unique<PlainDeviceChannel>(to.where, clock), failure);
    case SerialPortDestination::kSerialLine: break;
    }
    const FlowControl flowControl = handshake == BufferHandshake::kNone ? FlowControlOf(s) : FlowControl::kNone;
    std::unique_ptr<SerialChannel> serial =
        OpenSerialLine(s.portNumber, to.where, LineSettings::Of(s, flowControl), channels, failure);
    if (!serial || handshake == BufferHandshake::kNone) return serial;
    // Taken before serial is moved from. The move changes the owner but not the object's address,
    // so the lambda can go on reading the plotter's answers through this reference.
    SerialChannel& answers = *serial; // owned by the handshake from here on
    return std::make_unique<HandshakeChannel>(
        std::move(serial), [&answers](char* into, size_t most, uint32_t ms) { return answers.Read(into, most, ms); },
        handshake, s.baudRate, clock);
}

} // namespace

std::unique_ptr<Channel> OpenPlotterChannel(const PlotterSettings& settings, const ChannelRequest& request,
                                            const PlotterChannels& given, ChannelFailure& failure)
{
    // Cleared first, so nothing from an earlier attempt with the same object is reported for this
    // one.
    failure = ChannelFailure{};
    if (!request.path.empty())
        return Opened(std::make_unique<FileChannel>(request.path, request.fileHoldWatcher), failure);
    // Asked before the defaults are filled in, so a replacement needs no other field set.
    if (given.makeDeviceChannel) {
        auto made = given.makeDeviceChannel(settings, failure);
        // Set on success too, as the port paths do, so the caller finds the device name either
        // way.
        if (made) failure.device = made->Device();
        return made;
    }
    const PlotterChannels channels = Completed(given);
    if (!settings.useSerialPort) return OpenParallelPort(settings.portNumber, channels, failure);
    return OpenSerialPort(settings, request.handshake, channels, failure);
}

bool ResolveSerialPort(int portNumber, const PlotterChannels& channels, SerialPortDestination& out,
                       ChannelFailure& failure)
{
    // A direct caller may pass channels without defaults; port 3 then leads to /dev/ttyS2.
    out.where = channels.deviceForPort ? channels.deviceForPort(portNumber) : DefaultSerialDevice(portNumber);
    failure.device = out.where;
    // Parse writes its reason straight into failure.detail; out.kind is not decided when it fails.
    if (!Destination::Parse(out.where, out.destination, failure.detail)) return false;
    // A device that is not a terminal (a USB printer, a FIFO) takes no line settings.
    out.kind = out.destination.kind == Destination::kNetwork ? SerialPortDestination::kNetwork
               : IsPlainDevice(out.where)                    ? SerialPortDestination::kPlainDevice
                                                             : SerialPortDestination::kSerialLine;
    return true;
}

std::unique_ptr<SerialChannel> OpenSerialLine(int portNumber, const std::string& where, const LineSettings& line,
                                              const PlotterChannels& given, ChannelFailure& failure)
{
    // From OpenSerialPort the fields are already filled and this changes nothing; it serves
    // callers who come here directly.
    const PlotterChannels channels = Completed(given);
    // The port finds its device from the number through deviceForPort; where is only passed on to
    // the channel.
    auto port = std::make_unique<CSerialPort>(channels.deviceForPort, channels.makeSerialLine());
    try {
        port->Open(portNumber, line);
    } catch (const PortFailure& raised) {
        Take(raised, failure);
        return nullptr;
    }
    // Open can also come back without raising and leave the port closed, which is reported as a
    // missing port.
    if (!port->IsOpen()) {
        failure.detail = "there is no such serial port";
        return nullptr;
    }
    return std::make_unique<SerialChannel>(std::move(port), where, line.flowControl, line.baudRate, *channels.clock);
}

} // namespace vellum
