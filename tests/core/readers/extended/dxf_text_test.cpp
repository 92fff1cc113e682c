// DXF text into the big font's bytes: control codes, escapes and MTEXT formatting, in files
// before and after the UTF-8 ones.
#include "readers/extended/dxf_text.h"

#include <gtest/gtest.h>

#include <string>

using vellum::DxfTextDecoder;

namespace {

// Selects the decoder method a case runs through: Text for kText, MText for kMText.
enum Kind {
    kText,
    kMText
};

// One row of the table. Both strings hold raw bytes, not characters, so one Chinese character
// takes two bytes in GB2312 and three in UTF-8. They are built from plain literals and so cannot
// carry a zero byte.
struct TextCase {
    const char* name;
    const char* version; // $ACADVER
    Kind kind;
    std::string in, out;
};

// Found by GoogleTest through the argument's namespace, so it must stay beside TextCase. Failures
// then show the case name instead of a dump of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// GB2312: the degree sign A1E3, plus-minus A1C0, capital phi A6B5, the character for "middle" D6D0.
const TextCase kCases[] = {
    {"DegreeCode", "AC1009", kText, "90%%d", "90\xA1\xE3"},
    {"PlusMinusCode", "AC1009", kText, "%%p0.5",
     "\xA1\xC0"
     "0.5"},
    {"DiameterCode", "AC1009", kText, "%%C20",
     "\xA6\xB5"
     "20"},
    {"PercentCode", "AC1009", kText, "100%%%", "100%"},
    {"CharacterByNumber", "AC1009", kText, "%%065%%066", "AB"},
    {"LineSwitchesDrawNothing", "AC1009", kText, "%%uunder%%u %%oover", "under over"},
    {"LoneControlMarkStays", "AC1009", kText, "5%%", "5%%"},
    {"UnicodeEscapes", "AC1009", kText, "\\U+0041\\u+0042", "AB"},
    {"UnicodeEscapeToGb", "AC1009", kText, "\\U+4E2D", "\xD6\xD0"},
    {"ShortEscapeStays", "AC1009", kText, "\\U+004", "\\U+004"},
    {"EscapeTakesFourDigitsOnly", "AC1009", kText, "20\\U+0041C", "20AC"},
    {"GbInAnOldFile", "AC1009", kText, "\xD6\xD0", "\xD6\xD0"},
    {"Utf8InANewFile", "AC1021", kText, "\xE4\xB8\xAD", "\xD6\xD0"},
    {"GbInANewFile", "AC1021", kText, "\xD6\xD0", "\xD6\xD0"},
    {"DegreeCodeInANewFile", "AC1021", kText, "90%%d", "90\xA1\xE3"},
    {"ParagraphsAndColumnBreaks", "AC1009", kMText, "a\\Pb\\Xc", "a\nb\nc"},
    {"FormattingRemoved", "AC1009", kMText, "{\\fArial|b1;Bold} \\H2.5x;big \\C1;red", "Bold big red"},
    {"SwitchesRemoved", "AC1009", kMText, "\\Lunder\\l \\Oover\\o", "under over"},
    {"StackedFractions", "AC1009", kMText, "\\S1^2; \\S3#4; \\S5/8;", "1/2 3/4 5/8"},
    {"HardBlankAndQuotedMarks", "AC1009", kMText, "a\\~b \\\\ \\{x\\}", "a b \\ {x}"},
    {"UnicodeEscapeInMText", "AC1009", kMText, "\\U+4E2D\\P", "\xD6\xD0\n"},
    {"Utf8MTextInANewFile", "AC1021", kMText, "\\P\xE4\xB8\xAD", "\n\xD6\xD0"},
};

class DxfTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(DxfTextCases, DecodesToFontBytes)
{
    // Each case gets a new decoder, so the version set for one row cannot affect the next.
    // SetVersion has to come before the decoding call.
    const TextCase& c = GetParam();
    DxfTextDecoder decoder;
    decoder.SetVersion(c.version);
    // Compares byte for byte. For example "20\U+0041C" must give "20AC": the four digits 0041 make
    // the A, and the C after them stays as text.
    EXPECT_EQ(c.kind == kText ? decoder.Text(c.in) : decoder.MText(c.in), c.out);
}

// The name becomes part of the test's name, so a new row needs one that is unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Texts, DxfTextCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
