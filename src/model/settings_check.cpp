/*
 * Checks plotter settings against one table of rules and puts the default in place of each value
 * that breaks its rule. ReadSettingsText refuses a text that is too long, otherwise parses it into
 * the caller's record and has CorrectSettings go through the table. Each correction keeps the
 * rejected value as text, because the record no longer holds it afterwards. The report turns these
 * corrections into messages on request.
 */
#include "model/settings_check.h"

#include "model/plotter_dialect.h"

#include <cstdio>

namespace vellum {
namespace {

// A field's place in the record and the values it may take: integers from least to most, the
// decimals above least and at most most. The two flags take any value.
struct FieldRule {
    SettingsField field;
    const char* name;
    // At most one of whole and decimal is set, and it picks the member to test, print and reset;
    // both null marks a flag.
    int PlotterSettings::*whole;
    float PlotterSettings::*decimal;
    double least;
    double most;
    // Null for the language, whose choices DescribeCorrection gets from DescribeLanguages.
    const char* range;
};

// The rows must stand in the order of the SettingsField values, since RuleOf uses the value as the
// index.
constexpr FieldRule kRules[] = {
    {SettingsField::kUseSerialPort, "useSerialPort", nullptr, nullptr, 0, 0, "0 or 1"},
    {SettingsField::kPortNumber, "portNumber", &PlotterSettings::portNumber, nullptr, 1, 255, "1 to 255"},
    // The languages are those of the dialect table.
    {SettingsField::kPlotterLanguage, "plotterLanguage", &PlotterSettings::plotterLanguage, nullptr, 0, 0, nullptr},
    {SettingsField::kHorzCompensation, "horzCompensation", nullptr, &PlotterSettings::horzCompensation, 0, 1000,
     "above 0, at most 1000"},
    {SettingsField::kVertCompensation, "vertCompensation", nullptr, &PlotterSettings::vertCompensation, 0, 1000,
     "above 0, at most 1000"},
    {SettingsField::kBlockWidth, "blockWidth", nullptr, &PlotterSettings::blockWidth, 0, 1000,
     "above 0, at most 1000 metres"},
    {SettingsField::kBaudRate, "baudRate", &PlotterSettings::baudRate, nullptr, 50, 4000000, "50 to 4000000"},
    {SettingsField::kDataBits, "dataBits", &PlotterSettings::dataBits, nullptr, 4, 8, "4 to 8"},
    {SettingsField::kParity, "parity", &PlotterSettings::parity, nullptr, 0, 4, "0 to 4"},
    {SettingsField::kStopBits, "stopBits", &PlotterSettings::stopBits, nullptr, 0, 2, "0 to 2"},
    {SettingsField::kFlowControl, "flowControl", &PlotterSettings::flowControl, nullptr, 0, 5, "0 to 5"},
    {SettingsField::kResolution, "resolution", &PlotterSettings::resolution, nullptr, 1, 10000, "1 to 10000"},
    {SettingsField::kBlockLength, "blockLength", nullptr, &PlotterSettings::blockLength, 0, 1000,
     "above 0, at most 1000 metres"},
    {SettingsField::kShowBlock, "showBlock", nullptr, nullptr, 0, 0, "0 or 1"},
};

const FieldRule& RuleOf(SettingsField field) { return kRules[static_cast<int>(field)]; }

bool MakesSense(const PlotterSettings& record, const FieldRule& rule)
{
    // Must come before the range test: the language row has a whole member with bounds 0 and 0,
    // which would let only 0 through.
    if (rule.field == SettingsField::kPlotterLanguage) return DialectOf(record.plotterLanguage) != nullptr;
    if (rule.whole) return record.*rule.whole >= rule.least && record.*rule.whole <= rule.most;
    // Written so that NaN, which compares false with everything, makes no sense either.
    if (rule.decimal) return record.*rule.decimal > rule.least && record.*rule.decimal <= rule.most;
    return true;
}

} // namespace

// The largest float takes 47 characters with its sign and six decimals, so 64 hold any value
// printed here.
std::string SettingsFieldText(const PlotterSettings& record, SettingsField field)
{
    const FieldRule& rule = RuleOf(field);
    char text[64];
    if (rule.whole)
        std::snprintf(text, sizeof text, "%d", record.*rule.whole);
    else if (rule.decimal)
        std::snprintf(text, sizeof text, "%f", static_cast<double>(record.*rule.decimal));
    else
        std::snprintf(text, sizeof text, "%d",
                      field == SettingsField::kShowBlock ? record.showBlock : record.useSerialPort);
    return text;
}

std::vector<SettingsCorrection> CorrectSettings(PlotterSettings& record)
{
    static const PlotterSettings defaults;
    std::vector<SettingsCorrection> corrections;
    for (const FieldRule& rule : kRules) {
        if (MakesSense(record, rule)) continue;
        // The text is taken before the reset below, which overwrites the rejected value. A
        // resolution of 0 is noted as "0" and then replaced.
        corrections.push_back({rule.field, SettingsFieldText(record, rule.field)});
        if (rule.whole) record.*rule.whole = defaults.*rule.whole;
        if (rule.decimal) record.*rule.decimal = defaults.*rule.decimal;
    }
    return corrections;
}

std::string DescribeCorrection(const SettingsCorrection& correction)
{
    const FieldRule& rule = RuleOf(correction.field);
    const std::string range = rule.range ? rule.range : DescribeLanguages();
    return std::string(rule.name) + " " + correction.given + " makes no sense (" + range + ")";
}

std::vector<std::string> SettingsTextReport::Describe() const
{
    std::vector<std::string> lines;
    if (overlongText != 0)
        lines.push_back("the settings text is " + std::to_string(overlongText) +
                        " characters long, longer than any settings text: the defaults are used");
    // CorrectSettings resets to the values of a default-built record, so printing from a fresh one
    // names the value now in use.
    for (const SettingsCorrection& correction : corrections)
        lines.push_back(DescribeCorrection(correction) + ": the default " +
                        SettingsFieldText(PlotterSettings{}, correction.field) + " is used");
    return lines;
}

SettingsTextReport ReadSettingsText(const std::string& text, PlotterSettings& record)
{
    SettingsTextReport report;
    // A text of exactly kMaxSettingsText characters is still read. A longer one leaves record
    // untouched, so the defaults the message speaks of must already be in it when the caller
    // passes it.
    if (text.size() > kMaxSettingsText) {
        report.overlongText = text.size();
        return report;
    }
    ParseSettings(text, record);
    // Runs after parsing, so the rules see the values as they ended up in the record.
    report.corrections = CorrectSettings(record);
    return report;
}

} // namespace vellum
