#pragma once
// What each plotter setting may be. Settings are checked wherever they come in (the store, a
// settings text, vellum-plot's options, the settings dialog): a value that makes no sense, such as
// a factor of 0 that folds every point onto the origin, is set back to its default and said,
// instead of reaching a plot.
//
//   portNumber 1 to 255          plotterLanguage one of model/plotter_dialect.h
//   compensation above 0, at most 1000
//   block sizes above 0 m, at most 1000 m                    baudRate 50 to 4000000
//   dataBits 4 to 8              parity 0 to 4               stopBits 0 to 2
//   flowControl 0 to 5           resolution 1 to 10000 dots per inch
#include "model/plotter_settings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vellum {

// The fourteen fields, in record order.
enum class SettingsField {
    kUseSerialPort,
    kPortNumber,
    kPlotterLanguage,
    kHorzCompensation,
    kVertCompensation,
    kBlockWidth,
    kBaudRate,
    kDataBits,
    kParity,
    kStopBits,
    kFlowControl,
    kResolution,
    kBlockLength,
    kShowBlock,
};

// The field's value as the settings text writes it ("%d", or "%f" for the four decimals).
std::string SettingsFieldText(const PlotterSettings& record, SettingsField field);

// One field set back to its default, with the value it had.
struct SettingsCorrection {
    SettingsField field;
    std::string given; // as the settings text writes it
};

// Sets every field whose value makes no sense to its default; returns those fields, in record order.
std::vector<SettingsCorrection> CorrectSettings(PlotterSettings& record);

// "resolution 0 makes no sense (1 to 10000)".
std::string DescribeCorrection(const SettingsCorrection& correction);

// The fourteen lines take about 80 characters: a settings text longer than this is no settings
// text, and none of it is taken.
constexpr size_t kMaxSettingsText = 1024;

// What reading a settings text set back to the defaults.
struct SettingsTextReport {
    size_t overlongText = 0; // the length of a text too long to be read, else 0
    std::vector<SettingsCorrection> corrections;

    bool Empty() const { return overlongText == 0 && corrections.empty(); }
    // One line for each thing set back, with the default now used, for standard error.
    std::vector<std::string> Describe() const;
};

// ParseSettings over the record's values, then CorrectSettings; a text longer than
// kMaxSettingsText leaves the record as it was.
SettingsTextReport ReadSettingsText(const std::string& text, PlotterSettings& record);

} // namespace vellum
