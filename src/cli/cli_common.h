#pragma once
// What the vellum-plot commands share: their command line, the settings and font of a run, and
// loading a drawing the way the plot list and the plot job do.
#include "cli/settings_options.h"
#include "model/plotter_settings.h"
#include "model/polyline.h"
#include "readers/drawing_loader.h"
#include "readers/read_context.h"
#include "readers/shx.h"
#include "station/station_record.h"

#include <string>
#include <vector>

namespace vellum::cli {

// The options a command takes besides the settings options, --rotate, --mirror and --help.
struct CommandSpec {
    std::vector<std::string> flags;        // e.g. "--origin"
    std::vector<std::string> valueOptions; // options followed by a value
};

struct CommandArgs {
    SettingsOptions settings;
    bool rotate = false;
    bool mirror = false;
    bool help = false;
    std::vector<std::string> flags;                          // the command's own flags given
    std::vector<std::pair<std::string, std::string>> values; // its own value options, in order
    std::vector<std::string> files;

    bool Has(const std::string& flag) const;
};

// False with error set for an unknown option or a missing value. "--" ends the options.
bool ParseCommandArgs(const std::vector<std::string>& args, const CommandSpec& spec, CommandArgs& out,
                      std::string& error);

// Prints the message and the usage to standard error; returns the usage exit status 2.
int UsageError(const char* usage, const std::string& message);

// The station record (the stored one with the options applied) and the big font of one run.
class Session {
public:
    bool Open(const SettingsOptions& options, std::string& error);
    const StationRecord& Station() const { return station; }
    const PlotterSettings& Settings() const { return station.settings; }
    ReadContext Context() const
    {
        ReadContext context = StationReadContext(station, &font);
        context.garmentSize = garmentSize;
        return context;
    }

private:
    StationRecord station;
    std::string garmentSize;
    CSHX font;
};

// Loads the file with the session's reading and then turns it by 90 degrees, mirrors it and moves
// it to the origin, each when asked, in that order. Returns the reading's result. The classic HP-GL
// reading names in passedOver, when given, what it passed over that the extended reading would draw.
DrawingRead LoadDrawing(const std::string& path, const Session& session, bool rotate, bool mirror, bool toOrigin,
                        CPolylineArray& drawing, std::vector<std::string>* passedOver = nullptr);

// Why the drawing at path could not be read: the reader's reason when it gave the file up, the
// system's reason when the file cannot be opened.
std::string CannotReadReason(const std::string& path, const DrawingRead& read);
// The error field of info: "cannot read", "changed while read", "cut short", or the reader's
// reason ("too large: the file asks for N points", "nested deeper than 16").
std::string ErrorField(const DrawingRead& read);

// The file name without its folder.
std::string BaseName(const std::string& path);

} // namespace vellum::cli
