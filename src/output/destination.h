#pragma once
// Where a plotter port sends its bytes. A port's destination is written as
//
//   /dev/ttyS0, /dev/ttyUSB0   a serial line (a terminal): line settings and flow control apply
//   /dev/usb/lp0, a FIFO       a plain device: a byte stream, no line settings
//   192.168.1.40:9100          a network plotter over raw TCP (the port is 9100 when left out;
//   plotter.local, [fe80::1]:9100   IPv6 addresses in brackets)
//
// Anything that starts with '/' or '.' is a device path; anything else names a network plotter.
#include <string>

namespace vellum {

struct Destination {
    enum Kind {
        kDevice,
        kNetwork
    };
    Kind kind = kDevice;
    std::string path; // kDevice
    std::string host; // kNetwork
    int port = 9100;  // kNetwork

    // False, with the reason in error, for a network form whose port is not 1 to 65535.
    static bool Parse(const std::string& text, Destination& out, std::string& error);
};

constexpr int kDefaultPlotterTcpPort = 9100;

// The device a serial port number stands for when nothing maps it elsewhere: /dev/ttyS<N-1>.
std::string DefaultSerialDevice(int portNumber);
// The ppdev device of a parallel port number: /dev/parport<N-1>.
std::string ParallelDevice(int portNumber);

} // namespace vellum
