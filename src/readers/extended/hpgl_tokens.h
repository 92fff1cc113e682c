#pragma once
// The HP-GL/2 text as mnemonics and their parameters, for the extended reading. A mnemonic is
// two letters in either case; parameters are integers and decimals with signs, separated by
// commas, blanks or both, across line ends; a list ends at ";" or at the next mnemonic. Quoted
// strings are passed over with the parameters, and the escapes of the printer languages a plot
// file may be wrapped in (PCL, device control, job-language lines) are stepped over between
// commands. The reading of mnemonics and parameters is inline: it runs for every coordinate of a
// marker.
#include <cstdint>
#include <string>

namespace vellum {

class HpglTokens {
public:
    static constexpr char kEsc = 0x1b;

    HpglTokens(const char* text, const char* textEnd) : p(text), end(textEnd) {}

    // The next mnemonic, in upper case; false at the end of the text.
    bool NextMnemonic(char& a, char& b)
    {
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == kEsc) {
                SkipEscape();
                continue;
            }
            if (IsLetter(c) && p + 1 < end && IsLetter(static_cast<unsigned char>(p[1]))) {
                a = static_cast<char>(c & ~0x20);
                b = static_cast<char>(p[1] & ~0x20);
                p += 2;
                return true;
            }
            ++p;
        }
        return false;
    }

    // The next parameter of the list; false, reading nothing more, where the list has no number
    // next. A lone sign or point is passed over.
    bool Number(double& value)
    {
        for (;;) {
            while (p < end && IsBlankOrComma(static_cast<unsigned char>(*p))) ++p;
            if (p >= end) return false;
            const char c = *p;
            if (!IsDigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.') return false;
            const bool negative = c == '-';
            if (c == '-' || c == '+') ++p;
            long long whole = 0;
            double big = 0.0;
            bool anyDigit = false;
            bool huge = false;
            while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
                if (!huge && whole < 100000000000000000LL) {
                    whole = whole * 10 + (*p - '0');
                } else {
                    if (!huge) big = static_cast<double>(whole);
                    huge = true;
                    big = big * 10.0 + (*p - '0');
                }
                anyDigit = true;
                ++p;
            }
            double v = huge ? big : static_cast<double>(whole);
            if (p < end && *p == '.') {
                ++p;
                double scale = 0.1;
                while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
                    v += (*p - '0') * scale;
                    scale *= 0.1;
                    anyDigit = true;
                    ++p;
                }
            }
            if (!anyDigit) continue;
            value = negative ? -v : v;
            return true;
        }
    }

    // Up to most parameters, then the rest of the list passed over; how many were read.
    int Numbers(double* values, int most)
    {
        int n = 0;
        double v;
        while (n < most && Number(v)) values[n++] = v;
        EndParameters();
        return n;
    }

    // Passes over what is left of the list: up to and with its ";", or up to the next mnemonic
    // or escape.
    void EndParameters()
    {
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == ';') {
                ++p;
                return;
            }
            if (IsLetter(c) || c == kEsc) return;
            if (c == '"') {
                SkipQuoted();
                continue;
            }
            ++p;
        }
    }

    // Label text: the bytes up to the terminator, or up to a ";" where semicolonEnds; the one that
    // ends it is passed over too.
    std::string TextUntil(char terminator, bool semicolonEnds);
    // The terminator a DT sets: its first byte, or end of text (3) for a bare "DT;"; its mode is
    // read and passed over. False, leaving the terminator as it was, at the end of the text.
    bool TerminatorParameter(char& terminator);
    // The symbol of an SM, which is not drawn, and its list.
    void SkipSymbol();

    // Where the reading stands, for a decoder of its own (PE) that reads on from there.
    const char* Position() const { return p; }
    const char* End() const { return end; }
    void ResumeAt(const char* at) { p = at; }

private:
    static bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static bool IsBlankOrComma(unsigned char c)
    {
        return c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v';
    }

    void SkipQuoted();
    void SkipEscape();
    void SkipPcl();

    const char* p;
    const char* end;
};

} // namespace vellum
