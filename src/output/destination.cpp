/*
 * Turns port numbers into device paths, and a destination text into either a path or a host and
 * TCP port. Parse resets its result first and fills it as it goes, so after false only the error
 * text is meaningful.
 */
#include "output/destination.h"

#include <charconv>

namespace vellum {

std::string DefaultSerialDevice(int portNumber) { return "/dev/ttyS" + std::to_string(portNumber - 1); }

std::string ParallelDevice(int portNumber) { return "/dev/parport" + std::to_string(portNumber - 1); }

bool Destination::Parse(const std::string& text, Destination& out, std::string& error)
{
    out = Destination{};
    if (text.empty() || text[0] == '/' || text[0] == '.') {
        out.path = text;
        return true;
    }
    out.kind = kNetwork;
    std::string host = text;
    std::string port;
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos || (close + 1 < host.size() && host[close + 1] != ':')) {
            error = "an IPv6 address is written in brackets, as [fe80::1]:9100";
            return false;
        }
        // In [fe80::1]:9100 the closing bracket is at 8, so the port starts at 10 and the host is
        // the 7 characters from 1.
        if (close + 1 < host.size()) port = host.substr(close + 2);
        host = host.substr(1, close - 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    if (host.empty()) {
        error = "no host in \"" + text + "\"";
        return false;
    }
    out.host = host;
    // Port 9100 from the reset stays, also for a text that ends in its colon.
    if (port.empty()) return true;
    int value = 0;
    const auto r = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end pointer must reach the end of the text, so 91x is refused rather than read as 91.
    if (r.ec != std::errc() || r.ptr != port.data() + port.size() || value < 1 || value > 65535) {
        error = "\"" + port + "\" is not a TCP port (1 to 65535)";
        return false;
    }
    out.port = value;
    return true;
}

} // namespace vellum
