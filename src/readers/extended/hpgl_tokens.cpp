#include "readers/extended/hpgl_tokens.h"

#include <algorithm>

namespace vellum {

void HpglTokens::SkipQuoted()
{
    ++p;
    while (p < end && *p != '"') ++p;
    if (p < end) ++p;
}

// Escapes of the printer languages a plot file may be wrapped in: device control (ESC . x ...:),
// PCL (ESC E, ESC & l 1 O, ...), the switches between PCL and HP-GL/2 (ESC % n B / A) and the
// universal exit with its job-language lines (ESC % -12345 X @PJL ...).
void HpglTokens::SkipEscape()
{
    ++p;
    if (p >= end) return;
    const char c = *p;
    if (c == '.') {
        p += 2;
        while (p < end && (IsDigit(static_cast<unsigned char>(*p)) || *p == ';')) ++p;
        if (p < end && *p == ':') ++p;
        return;
    }
    if (c == '%') {
        ++p;
        if (p < end && (*p == '-' || *p == '+')) ++p;
        while (p < end && IsDigit(static_cast<unsigned char>(*p))) ++p;
        if (p >= end) return;
        const char final = *p++;
        if (final == 'A') {
            SkipPcl();
        } else if (final == 'X') {
            for (;;) {
                while (p < end && IsBlankOrComma(static_cast<unsigned char>(*p))) ++p;
                if (p >= end || *p != '@') break;
                while (p < end && *p != '\n') ++p;
            }
        }
        return;
    }
    if (c >= 0x21 && c <= 0x2f) {
        // PCL parameterised: ESC, parameter character, group character, then values each with
        // a parameter character, lower case going on and upper case ending; W carries data.
        ++p;
        if (p < end && *p >= 0x60 && *p <= 0x7e) ++p;
        while (p < end) {
            const char* start = p;
            if (*p == '+' || *p == '-') ++p;
            long long n = 0;
            while (p < end && (IsDigit(static_cast<unsigned char>(*p)) || *p == '.')) {
                if (*p != '.' && n < 100000000) n = n * 10 + (*p - '0');
                ++p;
            }
            if (p >= end) return;
            const char k = *p++;
            if (k == 'W' || k == 'w') p += std::min<long long>(n, end - p);
            if (k >= 0x40 && k <= 0x5e) return;
            if (!(k >= 0x60 && k <= 0x7e) || p == start) return;
        }
        return;
    }
    ++p; // ESC E and other two-byte escapes
}

void HpglTokens::SkipPcl()
{
    // PCL until it hands back to HP-GL/2 (ESC % n B) or the job ends (ESC % -12345 X).
    while (p < end) {
        if (*p != kEsc) {
            ++p;
            continue;
        }
        if (p + 1 < end && p[1] == '%') {
            const char* q = p + 2;
            if (q < end && (*q == '-' || *q == '+')) ++q;
            while (q < end && IsDigit(static_cast<unsigned char>(*q))) ++q;
            if (q < end && (*q == 'B' || *q == 'X')) {
                if (*q == 'B') {
                    p = q + 1;
                } else {
                    SkipEscape();
                }
                return;
            }
        }
        SkipEscape();
    }
}

std::string HpglTokens::TextUntil(char terminator, bool semicolonEnds)
{
    const char* from = p;
    while (p < end && *p != terminator && !(semicolonEnds && *p == ';')) ++p;
    std::string text(from, p);
    if (p < end) ++p;
    return text;
}

bool HpglTokens::TerminatorParameter(char& terminator)
{
    if (p >= end) return false;
    if (*p == ';') {
        ++p;
        terminator = 3;
        return true;
    }
    terminator = *p++;
    if (p < end && *p == ',') {
        double mode;
        ++p;
        Number(mode);
    }
    if (p < end && *p == ';') ++p;
    return true;
}

void HpglTokens::SkipSymbol()
{
    if (p < end && *p != ';' && *p != kEsc && static_cast<unsigned char>(*p) > ' ') ++p;
    EndParameters();
}

} // namespace vellum
