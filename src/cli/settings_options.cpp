/*
 * Collects the options shared by the commands and turns them into a station record, a reading, a
 * travel order and a loaded font. TakeSettingsOption only stores texts while the arguments are
 * walked; the other functions interpret them afterwards. Settings are built in layers: the stored
 * record, then a settings file in place of its settings, then each assignment on top. Failures
 * come back as false with a message for the caller to print or pass on.
 */
#include "cli/settings_options.h"

#include "readers/data_folders.h"
#include "readers/file_buffer.h"
#include "readers/shx.h"
#include "store/user_store.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vellum::cli {

const char* const kSettingsOptionsUsage =
    "  --settings FILE     plotter settings in their fourteen-line text form\n"
    "                      (default: the settings the desktop program stores for the user)\n"
    "  --set NAME=VALUE    set one settings field, e.g. resolution=1016, blockLength=0.5,\n"
    "                      plotterLanguage=2; may be repeated\n"
    "  --font PATH         big font for text (default: Hztxt.shx here, then beside the program,\n"
    "                      then in the installed data folder)\n"
    "  --reading classic|extended\n"
    "                      how drawings are read: classic (the default) or extended, which also\n"
    "                      reads HP-GL/2 and DXF from other CAD programs (default: the reading the\n"
    "                      desktop program stores for the user)\n"
    "  --size NAME         draw only the pieces of that size of a garment pattern (AAMA or\n"
    "                      ASTM DXF, extended reading) and those that name no size\n";

bool TakeSettingsOption(const std::vector<std::string>& args, size_t& i, SettingsOptions& options, std::string& error)
{
    const std::string& arg = args[i];
    // Where the value goes for an option that holds just one, so a repeated option keeps its last
    // value. It is still null after the chain only for --set, whose values add up.
    std::string* single = nullptr;
    if (arg == "--settings")
        single = &options.settingsFile;
    else if (arg == "--font")
        single = &options.fontPath;
    else if (arg == "--reading")
        single = &options.reading;
    else if (arg == "--size")
        single = &options.size;
    else if (arg != "--set")
        return false;
    // Only a missing argument counts as a missing value: "--font --size" takes "--size" as the
    // path. On failure i stays on the option.
    if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
    }
    ++i;
    if (single)
        *single = args[i];
    else
        options.assignments.push_back(args[i]);
    return true;
}

namespace {

// The longest NAME=VALUE taken: the longest name and any real value are far shorter.
constexpr size_t kMaxAssignment = 64;

// Accepts the text only if the number uses all of it: "1016" passes, "1016mm" and an empty text
// fail. For "1016mm" value has already become 1016 when false is returned, so a caller must not go
// on using it after a failure.
template <typename T>
bool ParseWhole(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// The spelling must match exactly, so "True" or "yes" fails and leaves value alone.
bool ParseBool(const std::string& text, bool& value)
{
    if (text == "1" || text == "true")
        value = true;
    else if (text == "0" || text == "false")
        value = false;
    else
        return false;
    return true;
}

} // namespace

// Checks only that the text parses as the field's type, not that the value makes sense;
// ApplyAssignments tests that with CorrectSettings. False means either an unknown name or an
// unreadable value.
bool SetSettingsField(PlotterSettings& s, const std::string& name, const std::string& value)
{
    if (name == "useSerialPort") return ParseBool(value, s.useSerialPort);
    if (name == "showBlock") return ParseBool(value, s.showBlock);
    struct IntField {
        const char* name;
        int PlotterSettings::*field;
    };
    // Pointers to members let one loop serve every field of a type; a new integer setting needs a
    // row here before --set can reach it.
    static const IntField ints[] = {
        {"portNumber", &PlotterSettings::portNumber},   {"plotterLanguage", &PlotterSettings::plotterLanguage},
        {"baudRate", &PlotterSettings::baudRate},       {"dataBits", &PlotterSettings::dataBits},
        {"parity", &PlotterSettings::parity},           {"stopBits", &PlotterSettings::stopBits},
        {"flowControl", &PlotterSettings::flowControl}, {"resolution", &PlotterSettings::resolution},
    };
    for (const IntField& f : ints)
        if (name == f.name) return ParseWhole(value, s.*f.field);
    struct FloatField {
        const char* name;
        float PlotterSettings::*field;
    };
    static const FloatField floats[] = {
        {"horzCompensation", &PlotterSettings::horzCompensation},
        {"vertCompensation", &PlotterSettings::vertCompensation},
        {"blockWidth", &PlotterSettings::blockWidth},
        {"blockLength", &PlotterSettings::blockLength},
    };
    for (const FloatField& f : floats)
        if (name == f.name) return ParseWhole(value, s.*f.field);
    return false;
}

namespace {

// The settings file's text, at most one character past the longest settings text, so that a
// device or a huge file given by mistake is neither read whole nor taken.
bool ReadSettingsFile(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    // The one extra character tells a text of exactly the longest length from one that is too
    // long.
    std::vector<char> buffer(kMaxSettingsText + 1);
    if (in) in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A file shorter than the buffer ends the read with both the fail and the end-of-file state,
    // which is the normal case. Failure without end of file means that opening or reading went
    // wrong.
    if (!in && !in.eof()) {
        error = "cannot read settings file " + path;
        // The system's reason when the file itself cannot be opened (missing, no access).
        if (const int openError = OpenError(path); openError != 0)
            error += std::string(": ") + std::strerror(openError);
        return false;
    }
    text.assign(buffer.data(), static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace

namespace {

// The fourteen-line settings of a --settings file, all of them making sense.
bool ReadSettingsOption(const std::string& path, PlotterSettings& settings, std::string& error)
{
    std::string text;
    if (!ReadSettingsFile(path, text, error)) return false;
    // The caller passes in the stored settings; starting again from the defaults makes the result
    // depend on the file alone.
    settings = PlotterSettings{};
    const SettingsTextReport report = ReadSettingsText(text, settings);
    if (report.overlongText != 0) {
        error = "settings file " + path + " is longer than any settings text (more than " +
                std::to_string(kMaxSettingsText) + " characters)";
        return false;
    }
    // A value that needs correcting refuses the whole file, and only the first is reported.
    // settings has been overwritten by then, so the caller has to drop it.
    if (!report.corrections.empty()) {
        error = "settings file " + path + ": " + DescribeCorrection(report.corrections.front());
        return false;
    }
    return true;
}

// Applies the assignments in order and checks the whole settings after each, so the error can name
// the one at fault. Every state in between must therefore make sense, not only the final one.
bool ApplyAssignments(const std::vector<std::string>& assignments, PlotterSettings& settings, std::string& error)
{
    for (const std::string& assignment : assignments) {
        // The first equals sign splits the text: "resolution=1016" gives "resolution" and "1016",
        // and a further sign would belong to the value. "=5" gives an empty name, which matches no
        // field.
        const size_t eq = assignment.find('=');
        if (eq == std::string::npos || assignment.size() > kMaxAssignment ||
            !SetSettingsField(settings, assignment.substr(0, eq), assignment.substr(eq + 1))) {
            error = "bad settings field: " + assignment;
            return false;
        }
        // The check works on a copy, so settings keeps the value as given and only the list of
        // corrections decides.
        PlotterSettings corrected = settings;
        const std::vector<SettingsCorrection> corrections = CorrectSettings(corrected);
        if (!corrections.empty()) {
            error = "--set " + assignment + ": " + DescribeCorrection(corrections.front());
            return false;
        }
    }
    return true;
}

} // namespace

// Replaces the whole station record, so changes for one run, such as those of ApplyPlotOptions,
// must come after this call or they are lost. A settings file replaces only the settings member;
// encoding, order and handshake stay as loaded.
bool ResolveStation(const SettingsOptions& options, StationRecord& station, std::string& error)
{
    SettingsTextReport report;
    station = LoadStationRecord(*OpenUserStore(), &report);
    if (!options.settingsFile.empty()) {
        if (!ReadSettingsOption(options.settingsFile, station.settings, error)) return false;
    } else {
        // What the desktop program stored is not the user's doing now: said, and run on the default.
        for (const std::string& line : report.Describe())
            std::fprintf(stderr, "vellum-plot: warning: stored settings: %s\n", line.c_str());
    }
    return ApplyAssignments(options.assignments, station.settings, error);
}

bool ApplyReadingOption(const SettingsOptions& options, Reading& reading, std::string& error)
{
    // An empty text counts as not given, so --reading "" also keeps the reading passed in.
    if (options.reading.empty() || ParseReading(options.reading, reading)) return true;
    error = "--reading must be classic or extended, not " + options.reading;
    return false;
}

// Also called by ApplyPlotOptions, which hands over the order text that TakePlotOption stored
// unchecked.
bool ApplyOrderOption(const std::string& given, TravelOrder& order, std::string& error)
{
    if (given.empty() || ParseTravelOrder(given, order)) return true;
    error = "--order must be drawn or short, not " + given;
    return false;
}

bool LoadFont(const SettingsOptions& options, CSHX& font, std::string& error)
{
    std::string path = options.fontPath;
    // The search runs only without --font; a named font that fails is reported, not replaced by
    // one found elsewhere.
    if (path.empty()) {
        const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
        path = FindDataFile(FontFolders(std::string(program.GetPath().utf8_str())), "Hztxt.shx");
        // Returning true here leaves font unloaded, so success does not mean that there is a font.
        if (path.empty()) return true;
    }
    if (font.Load(path)) return true;
    // A font that is there but does not load would leave the drawings' text out unnoticed.
    error = "cannot load font " + path;
    // The system's reason is added only if the file cannot be opened; one that opens but is no
    // usable font gets the plain message.
    if (const int openError = OpenError(path); openError != 0) error += std::string(": ") + std::strerror(openError);
    return false;
}

} // namespace vellum::cli
