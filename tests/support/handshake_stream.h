#pragma once
// What a plotter received with the buffer handshakes taken out: the questions (ESC.B, ENQ), the
// ENQ/ACK set-up (ESC.H...:) and the other device-control commands (ESC.K, ...).
#include <string>

inline std::string WithoutHandshakes(const std::string& stream)
{
    std::string data;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (stream[i] == 0x05) continue;
        if (stream[i] == 0x1b) {
            i += 2;
            if (i < stream.size() && stream[i] == 'H') i = stream.find(':', i);
            if (i == std::string::npos) break;
            continue;
        }
        data += stream[i];
    }
    return data;
}
