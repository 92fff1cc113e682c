/*
 * Turns the raw strings of TEXT, ATTRIB and MTEXT into the big font's bytes. The version must be
 * set first, since it decides how escapes are encoded and how the result is converted. Both
 * readers work alike: they walk the string once, resolve control codes into a buffer that stays in
 * the file's own encoding, and convert that buffer as a whole at the end. An escaped character is
 * therefore first written as the file itself would hold it, so that the final conversion treats it
 * like its neighbours.
 */
#include "readers/extended/dxf_text.h"

#include "readers/extended/text_strokes.h"

#include <cctype>

namespace vellum {

namespace {

// The lead byte tells the length and each later byte carries six bits: 0xB0 gives 0xC0 | 2 and
// 0x80 | 0x30, the bytes C2 B0.
std::string Utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// \U+XXXX at text[i]: the code point, and i on the last hex digit.
bool UnicodeEscape(const std::string& text, size_t& i, uint32_t& cp)
{
    // The escape spans text[i] to text[i + 6], so the length is tested before anything is indexed;
    // | 0x20 lets U and u both pass.
    if (i + 6 >= text.size() || text[i] != '\\' || (text[i + 1] | 0x20) != 'u' || text[i + 2] != '+') return false;
    size_t j = i + 3;
    uint32_t v = 0;
    int digits = 0;
    // The escape carries four digits; a hex digit after them is text ("\U+00B0C" is "°C").
    while (j < text.size() && digits < 4 && IsHex(text[j])) {
        v = v * 16 + static_cast<uint32_t>(std::stoi(std::string(1, text[j]), nullptr, 16));
        ++j;
        ++digits;
    }
    // With fewer than four digits i and cp stay untouched, and the caller goes on to treat the
    // backslash by its other rules.
    if (digits < 4) return false;
    cp = v;
    i = j - 1;
    return true;
}

} // namespace

// Versions are "AC" and four digits, so comparing them as strings orders them as numbers: "AC1015"
// sorts before "AC1021".
void DxfTextDecoder::SetVersion(const std::string& acadver) { utf8File = acadver.compare("AC1021") >= 0; }

// One character by its code point, in the file's own encoding (so that FromFile converts it).
std::string DxfTextDecoder::CodePoint(uint32_t cp) const { return utf8File ? Utf8(cp) : Utf8ToFontCodes(Utf8(cp)); }

std::string DxfTextDecoder::FromFile(const std::string& text) const
{
    return utf8File && IsUtf8(text) ? Utf8ToFontCodes(text) : ToFontCodes(text);
}

std::string DxfTextDecoder::Text(const std::string& text) const
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp;
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
            // | 0x20 lowers a letter and leaves '%' and the digits as they are.
            const char code = static_cast<char>(text[i + 2] | 0x20);
            i += 2;
            if (code == 'd')
                out += CodePoint(0x00B0);
            else if (code == 'p')
                out += CodePoint(0x00B1);
            else if (code == 'c')
                out += CodePoint(0x03A6); // the diameter sign's stand-in
            else if (code == '%')
                out.push_back('%');
            else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                int n = 0, k = 0;
                while (i < text.size() && k < 3 && std::isdigit(static_cast<unsigned char>(text[i]))) {
                    n = n * 10 + (text[i++] - '0');
                    ++k;
                }
                // The digit loop stops one past the number, and the for loop steps again. "%%065"
                // ends on the 5 and gives byte 65, 'A'.
                --i;
                if (n > 0 && n < 256) out.push_back(static_cast<char>(n));
            }
            // u, o, k: underline, overline and strike-through switches draw nothing here
        } else if (UnicodeEscape(text, i, cp)) {
            out += CodePoint(cp);
        } else {
            out.push_back(text[i]);
        }
    }
    return FromFile(out);
}

std::string DxfTextDecoder::MText(const std::string& text) const
{
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '{' || c == '}') continue;
        if (c != '\\' || i + 1 >= n) {
            out.push_back(c);
            continue;
        }
        uint32_t cp;
        // This has to come before the switch, whose default would drop "\U" and leave "+00B0" as
        // text.
        if (UnicodeEscape(text, i, cp)) {
            out += CodePoint(cp);
            continue;
        }
        const char d = text[i + 1];
        switch (d) {
        case 'P':
        case 'X':
        case 'n':
            out.push_back('\n');
            ++i;
            break;
        case '~':
            out.push_back(' ');
            ++i;
            break;
        case '\\':
        case '{':
        case '}':
            out.push_back(d);
            ++i;
            break;
        case 'S': {
            // \Sa^b; \Sa/b; \Sa#b;
            i += 2;
            // "\S1^2;" gives "1/2". The loop stops on the ';', which the for loop then passes;
            // without one it takes the rest of the text.
            while (i < n && text[i] != ';') {
                out.push_back(text[i] == '^' || text[i] == '#' ? '/' : text[i]);
                ++i;
            }
            break;
        }
        case 'A':
        case 'a':
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'H':
        case 'h':
        case 'Q':
        case 'q':
        case 'T':
        case 't':
        case 'W':
        case 'w':
        case 'p':
            // The switch and its argument go up to the ';', so "\H2.5;Hem" leaves "Hem". Case
            // matters: 'p' is skipped here, while 'P' is a new line.
            i += 2;
            while (i < n && text[i] != ';') ++i;
            break;
        default: ++i; break; // \L \l \O \o \K \k and unknown switches
        }
    }
    return FromFile(out);
}

} // namespace vellum
