#pragma once
// Reads an HP-GL command stream back to the pen's path: every coordinate it names, with the pen
// up or down, after absolute and relative moves and HP-GL/2 encoded polylines alike. Streams in
// different encodings that move the pen the same way read back to the same path. Used by the
// virtual plotter to draw what it received, and by the tests of the output encodings.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

struct PenStep {
    bool down;
    int64_t x, y;
    bool operator==(const PenStep& o) const { return down == o.down && x == o.x && y == o.y; }
};

// A PE number: the digits lowest first, the last marked; the sign in the lowest bit.
inline bool ReadPeNumber(const std::string& data, size_t& at, bool sevenBit, int64_t& value)
{
    const int base = sevenBit ? 32 : 64;
    const int last = sevenBit ? 95 : 191;
    uint64_t u = 0, scale = 1;
    while (at < data.size()) {
        const int c = static_cast<unsigned char>(data[at++]);
        if (c >= last && c < last + base) {
            u += static_cast<uint64_t>(c - last) * scale;
            value = (u & 1) ? -static_cast<int64_t>(u >> 1) : static_cast<int64_t>(u >> 1);
            return true;
        }
        if (c < 63 || c >= 63 + base) return false;
        u += static_cast<uint64_t>(c - 63) * scale;
        scale *= static_cast<uint64_t>(base);
    }
    return false;
}

// The path, or an empty one with ok false for a stream it cannot read.
inline std::vector<PenStep> ReadPenPath(const std::string& stream, bool& ok)
{
    std::vector<PenStep> path;
    ok = true;
    bool relative = false;
    int64_t x = 0, y = 0;
    size_t start = 0;
    for (size_t end = stream.find(';'); end != std::string::npos; start = end + 1, end = stream.find(';', start)) {
        const std::string command = stream.substr(start, end - start);
        const std::string name = command.substr(0, 2);
        const std::string data = command.substr(std::min<size_t>(2, command.size()));
        if (name == "IN") {
            x = y = 0;
            relative = false;
        } else if (name == "PA" || name == "PR") {
            relative = name == "PR";
        } else if (name == "PU" || name == "PD") {
            std::vector<int64_t> numbers;
            const char* at = data.data();
            const char* const stop = data.data() + data.size();
            while (at < stop) {
                int64_t n = 0;
                const auto r = std::from_chars(at, stop, n);
                if (r.ec != std::errc()) {
                    ok = false;
                    break;
                }
                numbers.push_back(n);
                if (r.ptr < stop && *r.ptr != ',') {
                    ok = false;
                    break;
                }
                at = r.ptr + 1;
            }
            if (numbers.size() % 2) ok = false;
            for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
                x = relative ? x + numbers[i] : numbers[i];
                y = relative ? y + numbers[i + 1] : numbers[i + 1];
                path.push_back({name == "PD", x, y});
            }
        } else if (name == "PE") {
            bool sevenBit = false, up = false, absolute = false;
            for (size_t at = 0; at < data.size();) {
                const char c = data[at];
                if (c == '7' || c == '<' || c == '=') {
                    (c == '7' ? sevenBit : c == '<' ? up : absolute) = true;
                    ++at;
                    continue;
                }
                int64_t dx = 0, dy = 0;
                if (!ReadPeNumber(data, at, sevenBit, dx) || !ReadPeNumber(data, at, sevenBit, dy)) {
                    ok = false;
                    break;
                }
                x = absolute ? dx : x + dx;
                y = absolute ? dy : y + dy;
                path.push_back({!up, x, y});
                up = absolute = false;
            }
        } else if (name != "PG") {
            ok = false;
        }
    }
    if (start != stream.size()) ok = false; // a command without its end
    return path;
}
