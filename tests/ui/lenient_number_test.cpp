/*
 * Pins down how typed text becomes a number, with one table of texts and expected values for the
 * integer parser and one for the float parser. Both skip leading white space, take the longest
 * prefix that forms a number and ignore the rest. Text without such a prefix reads as 0 instead of
 * failing, and a value beyond the type's range stops at its limit.
 */
#include "ui/lenient_number.h"

#include <gtest/gtest.h>

#include <limits>

using vellum::ParseLenientFloat;
using vellum::ParseLenientInt;

namespace {

struct IntCase {
    const char* text;
    int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text << "\" reads as " << c.expected; }

class ParseLenientIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseLenientIntTest, ReadsLongestPrefix)
{
    EXPECT_EQ(ParseLenientInt(wxString::FromUTF8(GetParam().text)), GetParam().expected);
}

// "3.9" gives 3 because the point ends an integer, not through rounding. A sign counts only
// directly before a digit, so "- 4" is 0. The two limits themselves must be read exactly, and
// anything longer stops there instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Texts, ParseLenientIntTest,
                         ::testing::Values(IntCase{"42", 42}, IntCase{"  \t7", 7}, IntCase{"-3", -3}, IntCase{"+5", 5},
                                           IntCase{"8x", 8}, IntCase{"3.9", 3}, IntCase{"", 0}, IntCase{"abc", 0},
                                           IntCase{"-", 0}, IntCase{"- 4", 0}, IntCase{"007", 7},
                                           IntCase{"2147483647", std::numeric_limits<int>::max()},
                                           IntCase{"99999999999999999999999", std::numeric_limits<int>::max()},
                                           IntCase{"-2147483648", std::numeric_limits<int>::min()},
                                           IntCase{"-99999999999", std::numeric_limits<int>::min()}));

struct FloatCase {
    const char* text;
    float expected;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << '"' << c.text << "\" reads as " << c.expected; }

class ParseLenientFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ParseLenientFloatTest, ReadsLongestPrefix)
{
    EXPECT_FLOAT_EQ(ParseLenientFloat(wxString::FromUTF8(GetParam().text)), GetParam().expected);
}

// An exponent counts only with digits: "2E-1x" is 0.2, while "2e" and "2e+" end before the letter
// and give 2. "0x10" stops after its leading 0, and "1,5" stops at the comma and gives 1. Too
// small a value, as in "1e-999", becomes 0.
INSTANTIATE_TEST_SUITE_P(Texts, ParseLenientFloatTest,
                         ::testing::Values(FloatCase{"1.5mm", 1.5f}, FloatCase{"abc", 0.0f}, FloatCase{"", 0.0f},
                                           FloatCase{" 1250", 1250.0f}, FloatCase{"-0.25", -0.25f},
                                           FloatCase{"+2", 2.0f}, FloatCase{".5", 0.5f}, FloatCase{"5.", 5.0f},
                                           FloatCase{".", 0.0f}, FloatCase{"-.", 0.0f}, FloatCase{"1e3", 1000.0f},
                                           FloatCase{"2E-1x", 0.2f}, FloatCase{"2e", 2.0f}, FloatCase{"2e+", 2.0f},
                                           FloatCase{"1,5", 1.0f},
                                           // Forms a C library would read but that are no typed number.
                                           FloatCase{"inf", 0.0f}, FloatCase{"nan", 0.0f}, FloatCase{"0x10", 0.0f},
                                           // Out of the float range: saturates instead of becoming infinite.
                                           FloatCase{"1e999", std::numeric_limits<float>::max()},
                                           FloatCase{"-1e39", -std::numeric_limits<float>::max()},
                                           FloatCase{"1e-999", 0.0f}));

} // namespace
