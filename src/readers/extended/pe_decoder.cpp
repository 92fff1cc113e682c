/*
 * Turns the packed text of a PE command into moves, one per call of Next. Next handles the flag
 * characters and calls Number for each value; Number stops in front of a ";" or an escape without
 * consuming it, so that Next can end the list. Seven-bit mode and fraction bits stay set across
 * calls, while pen-up and absolute hold for one move.
 */
#include "readers/extended/pe_decoder.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

constexpr unsigned char kEsc = 0x1b;

} // namespace

EncodedPolylineDecoder::EncodedPolylineDecoder(const char* text, const char* textEnd) : p(text), end(textEnd)
{
    // A conversion to UTF-8 carries each byte from 128 up as two. No byte of the encoding lies
    // between 127 and 191, so one such byte shows the conversion, and the pairs are then taken
    // back to their one byte.
    for (const char* q = p; q < end && *q != ';' && !utf8; ++q)
        utf8 = static_cast<unsigned char>(*q) >= 0x80 && static_cast<unsigned char>(*q) < 0xBF;
}

bool EncodedPolylineDecoder::Number(long long& value)
{
    unsigned long long v = 0;
    int shift = 0;
    const int bits = sevenBit ? 5 : 6;
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';' || c == kEsc) return false;
        ++p;
        int digit;
        bool last;
        if (utf8 && (c == 0xC2 || c == 0xC3) && p < end && static_cast<unsigned char>(*p) >= 0x80 &&
            static_cast<unsigned char>(*p) <= 0xBF) {
            // C3 81 is joined back to C1, which is 193: a last digit of 2.
            c = static_cast<unsigned char>(((c & 0x1F) << 6) | (*p & 0x3F));
            ++p;
        }
        if (sevenBit) {
            if (c < 63 || c > 126) continue;
            last = c >= 95;
            digit = last ? c - 95 : c - 63;
        } else {
            if (c >= 63 && c <= 126) {
                last = false;
                digit = c - 63;
            } else if (c >= 191 && c <= 254) {
                last = true;
                digit = c - 191;
            } else {
                continue;
            }
        }
        // Digits come lowest first. Those from bit 62 up are dropped but still read, so the next
        // number starts in the right place.
        if (shift < 62) v |= static_cast<unsigned long long>(digit) << shift;
        shift += bits;
        if (last) {
            // The lowest bit is the sign: 11 gives -5, 10 gives 5.
            const long long magnitude = static_cast<long long>(v >> 1);
            value = (v & 1) ? -magnitude : magnitude;
            return true;
        }
    }
    return false;
}

bool EncodedPolylineDecoder::Next(EncodedMove& move)
{
    bool upNext = false, absoluteNext = false;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';') {
            ++p;
            return false;
        }
        if (c == kEsc) return false;
        long long v;
        // The flag characters all lie below 63, so none can be a digit.
        switch (c) {
        case ':': // pen number
            ++p;
            Number(v);
            continue;
        case '<':
            ++p;
            upNext = true;
            continue;
        case '>':
            ++p;
            if (Number(v)) fractionBits = static_cast<int>(std::clamp<long long>(v, -31, 31));
            continue;
        case '=':
            ++p;
            absoluteNext = true;
            continue;
        case '7':
            ++p;
            sevenBit = true;
            continue;
        default: break;
        }
        long long ix, iy;
        // A pair cut short is discarded; the loop then meets what ended it.
        if (!Number(ix) || !Number(iy)) continue;
        // With 3 fraction bits the unit is 1/8, so 20 becomes 2.5; negative bits enlarge it.
        const double unit = std::ldexp(1.0, -fractionBits);
        move.x = static_cast<double>(ix) * unit;
        move.y = static_cast<double>(iy) * unit;
        move.penUp = upNext;
        move.absolute = absoluteNext;
        return true;
    }
    return false;
}

} // namespace vellum
