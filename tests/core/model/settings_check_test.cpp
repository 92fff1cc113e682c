/*
 * Checks how plotter settings are read from text and how values that make no sense are put back to
 * their defaults. CorrectSettings changes the settings in place and lists what it replaced;
 * ReadSettingsText first refuses overlong text, then parses and corrects, and gathers both
 * outcomes in one report. Results are compared through FormatSettings, so a single string
 * comparison covers all the fields it writes. The cases pin both sides of the limits: values that
 * must be replaced and edge values that must survive.
 */
#include "model/settings_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using vellum::CorrectSettings;
using vellum::DescribeCorrection;
using vellum::FormatSettings;
using vellum::ReadSettingsText;
using vellum::SettingsCorrection;
using vellum::SettingsField;
using vellum::SettingsTextReport;

namespace {

struct NonsenseCase {
    const char* name;
    // Spoils one field of otherwise default settings, so that any further difference after
    // correction comes from CorrectSettings.
    std::function<void(PlotterSettings&)> change;
    SettingsField field;
    // The refused value as text, with six decimals for floats. It has to be captured before the
    // default overwrites the field.
    const char* given;
};

TEST(CorrectSettings, EachNonsenseValueGoesBackToItsDefaultAlone)
{
    // Several values sit one step outside their range, such as resolution 10001 against a limit of
    // 10000. NaN needs its own case because it compares false with everything: a test such as v <=
    // 0 || v > max would let it pass.
    const NonsenseCase cases[] = {
        // Each of these once reached a plot: a factor of 0 folded the drawing onto the origin, a
        // resolution of 0 made every size 2147483647 mm, language 9 opened a port without a name.
        {"factor 0", [](PlotterSettings& s) { s.horzCompensation = 0.0f; }, SettingsField::kHorzCompensation,
         "0.000000"},
        {"factor -5", [](PlotterSettings& s) { s.vertCompensation = -5.0f; }, SettingsField::kVertCompensation,
         "-5.000000"},
        {"factor 3000000", [](PlotterSettings& s) { s.horzCompensation = 3000000.0f; },
         SettingsField::kHorzCompensation, "3000000.000000"},
        {"factor NaN", [](PlotterSettings& s) { s.vertCompensation = std::nanf(""); }, SettingsField::kVertCompensation,
         "nan"},
        {"resolution 0", [](PlotterSettings& s) { s.resolution = 0; }, SettingsField::kResolution, "0"},
        {"resolution -1000", [](PlotterSettings& s) { s.resolution = -1000; }, SettingsField::kResolution, "-1000"},
        {"resolution huge", [](PlotterSettings& s) { s.resolution = 10001; }, SettingsField::kResolution, "10001"},
        {"language 9", [](PlotterSettings& s) { s.plotterLanguage = 9; }, SettingsField::kPlotterLanguage, "9"},
        {"language 0", [](PlotterSettings& s) { s.plotterLanguage = 0; }, SettingsField::kPlotterLanguage, "0"},
        {"block width 0", [](PlotterSettings& s) { s.blockWidth = 0.0f; }, SettingsField::kBlockWidth, "0.000000"},
        {"block length infinite", [](PlotterSettings& s) { s.blockLength = std::numeric_limits<float>::infinity(); },
         SettingsField::kBlockLength, "inf"},
        {"block length 1001 m", [](PlotterSettings& s) { s.blockLength = 1001.0f; }, SettingsField::kBlockLength,
         "1001.000000"},
        {"port 0", [](PlotterSettings& s) { s.portNumber = 0; }, SettingsField::kPortNumber, "0"},
        {"port 256", [](PlotterSettings& s) { s.portNumber = 256; }, SettingsField::kPortNumber, "256"},
        {"baud 0", [](PlotterSettings& s) { s.baudRate = 0; }, SettingsField::kBaudRate, "0"},
        {"data bits 9", [](PlotterSettings& s) { s.dataBits = 9; }, SettingsField::kDataBits, "9"},
        {"parity 5", [](PlotterSettings& s) { s.parity = 5; }, SettingsField::kParity, "5"},
        {"stop bits -1", [](PlotterSettings& s) { s.stopBits = -1; }, SettingsField::kStopBits, "-1"},
        {"flow control 6", [](PlotterSettings& s) { s.flowControl = 6; }, SettingsField::kFlowControl, "6"},
    };
    for (const NonsenseCase& c : cases) {
        PlotterSettings s;
        c.change(s);
        const std::vector<SettingsCorrection> corrections = CorrectSettings(s);
        // ASSERT rather than EXPECT, since the lines below index the first correction and an empty
        // list has none.
        ASSERT_EQ(corrections.size(), 1u) << c.name;
        EXPECT_EQ(corrections[0].field, c.field) << c.name;
        EXPECT_EQ(corrections[0].given, c.given) << c.name;
        // Comparing with untouched defaults proves two things at once: the bad field holds its
        // default, and no neighbouring field was changed along the way.
        EXPECT_EQ(FormatSettings(s), FormatSettings(PlotterSettings{})) << c.name;
    }
}

// Counterpart of the table above: parity 4 and flow control 5 must stay, while 5 and 6 were
// refused there. Tightening a limit by one step fails here, loosening it fails there.
TEST(CorrectSettings, ValuesOfRealPlottersStayAsTheyAre)
{
    const char* const texts[] = {
        "1\n1\n1\n1.000000\n1.000000\n1.200000\n9600\n8\n2\n0\n1\n1000\n0.400000\n1\n",
        "0\n2\n2\n0.998000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1016\n0.500000\n0\n",
        // The edges of every range, and a baud rate the dialog's list lacks.
        "1\n255\n2\n1000\n0.000001\n1000\n300\n4\n4\n2\n5\n10000\n0.001\n1\n",
        "1\n1\n1\n0.5\n2.54\n0.01\n4000000\n8\n0\n0\n0\n1\n1000\n1\n",
    };
    for (const char* text : texts) {
        PlotterSettings s;
        ParseSettings(text, s);
        // The text itself cannot serve for the comparison, because formatting normalises numbers:
        // 0.5 comes back as 0.500000. The state after parsing is the reference instead.
        const std::string before = FormatSettings(s);
        EXPECT_TRUE(CorrectSettings(s).empty()) << text;
        // An empty list alone would not reveal a value that was changed without being reported.
        EXPECT_EQ(FormatSettings(s), before);
    }
}

TEST(ReadSettingsText, CorrectsEachNonsenseFieldAndKeepsTheRest)
{
    PlotterSettings s;
    // Compensation 0, resolution 0 and language 9, the rest changed and kept.
    const SettingsTextReport report = ReadSettingsText("0\n3\n9\n0\n1.002\n1.6\n19200\n7\n0\n2\n5\n0\n0.5\n0\n", s);
    EXPECT_EQ(report.overlongText, 0u);
    // Corrections follow the order of the lines in the text: language is the third, horizontal
    // compensation the fourth, resolution the twelfth. The checks below rely on that order.
    ASSERT_EQ(report.corrections.size(), 3u);
    EXPECT_EQ(report.corrections[0].field, SettingsField::kPlotterLanguage);
    EXPECT_EQ(report.corrections[1].field, SettingsField::kHorzCompensation);
    EXPECT_EQ(report.corrections[2].field, SettingsField::kResolution);
    // Only three lines differ in value from the input: 9 became 1, 0 became 1.000000 and 0 became
    // 1000. The others are merely reformatted, such as 1.002 to 1.002000.
    EXPECT_EQ(FormatSettings(s), "0\n3\n1\n1.000000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1000\n0.500000\n0\n");
    EXPECT_EQ(report.Describe(),
              (std::vector<std::string>{
                  "plotterLanguage 9 makes no sense (1 for HP-GL or 2 for DMPL): the default 1 is used",
                  "horzCompensation 0.000000 makes no sense (above 0, at most 1000): the default 1.000000 is used",
                  "resolution 0 makes no sense (1 to 10000): the default 1000 is used"}));
    // DescribeCorrection stops after the accepted range; the report's Describe adds which default
    // is used.
    EXPECT_EQ(DescribeCorrection(report.corrections[2]), "resolution 0 makes no sense (1 to 10000)");
}

TEST(ReadSettingsText, TextLongerThanAnySettingsIsNotRead)
{
    PlotterSettings s;
    // A value that is neither the default nor the 2 in the text, so a partial read or a reset to
    // defaults would both show.
    s.portNumber = 4;
    // Fourteen good lines padded past the limit: none of it is taken.
    const std::string text =
        "0\n2\n2\n0.998\n1.002\n1.6\n19200\n7\n0\n2\n5\n1016\n0.5\n0\n" + std::string(vellum::kMaxSettingsText, ' ');
    const SettingsTextReport report = ReadSettingsText(text, s);
    // The report carries the full length of the refused text, and 0 when the length was
    // acceptable.
    EXPECT_EQ(report.overlongText, text.size());
    EXPECT_TRUE(report.corrections.empty());
    // Empty means nothing to report at all, so it must answer false for refused text even though
    // no field was corrected.
    EXPECT_FALSE(report.Empty());
    EXPECT_EQ(s.portNumber, 4);
    EXPECT_TRUE(s.useSerialPort);

    PlotterSettings fits;
    // Text of exactly kMaxSettingsText characters is still read, so the limit is inclusive. The
    // cut removes only padding, and the spaces that remain behind the fourteenth line do no harm.
    EXPECT_TRUE(ReadSettingsText(text.substr(0, vellum::kMaxSettingsText), fits).Empty());
    EXPECT_EQ(fits.portNumber, 2);
}

} // namespace
