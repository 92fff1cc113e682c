#pragma once
// Where a plot goes, made into an open channel. The kinds of destination, in one place:
//
//   plot file        a path given for the job                               FileChannel
//   network plotter  serial port N mapped to HOST[:PORT]                    NetworkChannel
//   plain device     serial port N mapped to a device that is no terminal   PlainDeviceChannel
//   serial line      serial port N otherwise: line settings, flow control   SerialChannel, with
//                    and the plotter's buffer handshake                     a HandshakeChannel
//   parallel port    parallel port N, on the port bus                       ParallelChannel
//
// A new kind of destination is a Channel of its own, named by Destination (destination.h) and
// chosen here.
#include "model/plotter_settings.h"
#include "output/buffer_handshake.h"
#include "output/channel.h"
#include "output/clock.h"
#include "output/destination.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vellum {

class PortBus;
class SerialChannel;
class SerialLine;
struct LineSettings;

// Where the device channels come from; the defaults are this machine's.
struct PlotterChannels {
    // Destination of serial port N (see destination.h); by default /dev/ttyS<N-1>.
    std::function<std::string(int portNumber)> deviceForPort;
    std::function<std::unique_ptr<SerialLine>()> makeSerialLine;
    // The register bus the parallel channel drives; by default ppdev.
    std::function<std::shared_ptr<PortBus>()> makePortBus;
    // Replaces the serial and parallel channels altogether (tests); may leave failure set and
    // answer null for a channel that does not open.
    std::function<std::unique_ptr<Channel>(const PlotterSettings&, ChannelFailure& failure)> makeDeviceChannel;
    Clock* clock = nullptr;
    // Called while a write waits, so a GUI can process its pending events.
    std::function<void()> yieldEvents;
};

// What a plot is sent to besides the settings' port.
struct ChannelRequest {
    std::string path; // a plot file; empty for the port the settings name
    // Asked while a plot file opened later (a FIFO, a device) takes nothing; see FileChannel.
    std::function<bool(uint64_t heldMs)> fileHoldWatcher;
    // The plotter's buffer handshake on a serial line; with one, the line's own flow control is off.
    BufferHandshake handshake = BufferHandshake::kNone;
};

// The open channel of the request, or of the port the settings name; null, with failure saying
// which device and why, when it cannot be opened.
std::unique_ptr<Channel> OpenPlotterChannel(const PlotterSettings& settings, const ChannelRequest& request,
                                            const PlotterChannels& channels, ChannelFailure& failure);

// Where serial port N leads.
struct SerialPortDestination {
    enum Kind {
        kSerialLine,
        kPlainDevice,
        kNetwork
    };
    Kind kind = kSerialLine;
    std::string where; // as the operator set it
    Destination destination;
};

// False, with failure naming the destination and why, for one that does not parse.
bool ResolveSerialPort(int portNumber, const PlotterChannels& channels, SerialPortDestination& out,
                       ChannelFailure& failure);

// The serial line of port N, which leads to where, opened with line; null with failure set when
// it cannot be opened.
std::unique_ptr<SerialChannel> OpenSerialLine(int portNumber, const std::string& where, const LineSettings& line,
                                              const PlotterChannels& channels, ChannelFailure& failure);

} // namespace vellum
