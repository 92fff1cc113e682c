/*
 * Reads numbers by first cutting a plain numeric prefix out of the text and converting only that.
 * StartScan steps over white space and the sign, SkipDigits finds where digits end, and the two
 * parsers convert the unsigned magnitude, clamp it and put the sign back last. The conversions
 * therefore never meet a leading sign, a unit or a word.
 */
#include "ui/lenient_number.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Unlike std::isdigit this does not depend on the C locale and accepts a negative char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after leading white space and, separately, its sign.
struct Scan {
    std::string text;
    size_t pos = 0;
    bool negative = false;
};

Scan StartScan(const wxString& input)
{
    Scan s;
    s.text = input.utf8_string();
    while (s.pos < s.text.size() && std::isspace(static_cast<unsigned char>(s.text[s.pos]))) ++s.pos;
    if (s.pos < s.text.size() && (s.text[s.pos] == '+' || s.text[s.pos] == '-')) {
        s.negative = s.text[s.pos] == '-';
        ++s.pos;
    }
    return s;
}

size_t SkipDigits(const std::string& text, size_t pos)
{
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

} // namespace

namespace vellum {

int ParseLenientInt(const wxString& input)
{
    const Scan s = StartScan(input);
    const size_t end = SkipDigits(s.text, s.pos);
    // No digit after the sign, as in "-" or "+abc", gives 0.
    if (end == s.pos) return 0;

    long long magnitude = 0;
    const auto result = std::from_chars(s.text.data() + s.pos, s.text.data() + end, magnitude);
    constexpr long long maxInt = std::numeric_limits<int>::max();
    // from_chars leaves magnitude untouched on overflow, so the error code has to be tested. The
    // cap is one above the int maximum because the negative range reaches one further:
    // "-2147483648" stays exact, while "2147483648" is brought down to 2147483647 below.
    if (result.ec == std::errc::result_out_of_range || magnitude > maxInt + 1) magnitude = maxInt + 1;
    const long long value = s.negative ? -magnitude : magnitude;
    if (value > maxInt) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

float ParseLenientFloat(const wxString& input)
{
    const Scan s = StartScan(input);
    const std::string& t = s.text;
    size_t end = SkipDigits(t, s.pos);
    bool digits = end > s.pos;
    if (end < t.size() && t[end] == '.') {
        const size_t fractionEnd = SkipDigits(t, end + 1);
        // Digits on either side of the point are enough: ".5" is 0.5 and "5." is 5, but "." alone
        // is 0.
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!digits) return 0.0f;
    // An exponent counts only when digits follow it ("2e" is 2).
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < t.size() && (t[exponent] == '+' || t[exponent] == '-')) ++exponent;
        const size_t exponentEnd = SkipDigits(t, exponent);
        if (exponentEnd > exponent) end = exponentEnd;
    }

    // The prefix is a plain decimal number now; the classic locale keeps '.' the decimal point
    // whatever the interface language, and an overflow reads as the largest double.
    std::istringstream stream(t.substr(s.pos, end - s.pos));
    stream.imbue(std::locale::classic());
    double magnitude = 0.0;
    stream >> magnitude;
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (magnitude > maxFloat) magnitude = maxFloat;
    return static_cast<float>(s.negative ? -magnitude : magnitude);
}

} // namespace vellum
