#pragma once
// Options every vellum-plot command takes: where the plotter settings and the big font come from.
#include "model/plotter_settings.h"
#include "output/travel_order.h"
#include "readers/read_context.h"
#include "station/station_record.h"

#include <cstddef>
#include <string>
#include <vector>

class CSHX;

namespace vellum::cli {

struct SettingsOptions {
    std::string settingsFile;             // --settings FILE: the fourteen-line text form
    std::vector<std::string> assignments; // --set NAME=VALUE, applied in the order given
    std::string fontPath;                 // --font PATH
    std::string reading;                  // --reading classic|extended
    std::string size;                     // --size NAME: that size's pieces of a garment pattern
};

// The lines that describe these options in every command's usage text.
extern const char* const kSettingsOptionsUsage;

// Takes args[i], and the value after it, when it is a settings option: true with i on the last
// argument taken. False when it is no settings option, or with error set when its value is missing.
bool TakeSettingsOption(const std::vector<std::string>& args, size_t& i, SettingsOptions& options, std::string& error);

// The station record the desktop program stores for the user (the defaults for what it lacks),
// with the settings of the file in place of the stored ones and then each --set in turn. A file or
// a --set that gives a value making no sense is an error; a stored one is set back to its default,
// with a warning on standard error.
bool ResolveStation(const SettingsOptions& options, StationRecord& station, std::string& error);

// --reading in place of reading; none given leaves it.
bool ApplyReadingOption(const SettingsOptions& options, Reading& reading, std::string& error);

// The order given (--order drawn|short) in place of order; an empty one leaves it.
bool ApplyOrderOption(const std::string& given, TravelOrder& order, std::string& error);

// Sets one field by its record name ("resolution", "blockLength", ...) from its text.
bool SetSettingsField(PlotterSettings& settings, const std::string& name, const std::string& value);

// --font, else Hztxt.shx in the current folder, then beside the executable, then in the installed
// data folder. A font that is named or found but does not load is an error; without any font,
// text in drawings stays undrawn.
bool LoadFont(const SettingsOptions& options, CSHX& font, std::string& error);

} // namespace vellum::cli
