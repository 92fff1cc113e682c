#pragma once
// Plot files as a text editor may save them: each byte from 128 up as the two bytes UTF-8
// gives it.
#include <string>

inline std::string Utf8Bytes(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
