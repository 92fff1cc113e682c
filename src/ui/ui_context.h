#pragma once
// What the windows need from the program that runs them: the station record, the plot folder,
// how drawings are read, the interface font and the language. A window receives it when it is
// created; none looks the program up, or reads the user's store, by itself.
#include "model/plotter_settings.h"
#include "readers/read_context.h"
#include "station/station_record.h"

#include <wx/font.h>
#include <wx/string.h>

namespace vellum {

class UiContext {
public:
    virtual ~UiContext() = default;

    // The one station record (the settings and all else the user's store keeps for plotting): the
    // settings dialog edits it, every other window reads it.
    virtual StationRecord& Station() = 0;
    virtual const StationRecord& Station() const = 0;
    // Writes the station record into the user's store at once.
    virtual void SaveStation() = 0;
    PlotterSettings& GetSettings() { return Station().settings; }
    const PlotterSettings& GetSettings() const { return Station().settings; }
    // The reading chosen in the settings dialog.
    Reading GetReading() const { return Station().reading; }

    virtual wxString GetPlotFolder() const = 0;
    virtual void SetPlotFolder(const wxString& path) = 0;
    // What the drawing readers need: the big font, the resolution and the reading.
    virtual ReadContext GetReadContext() const = 0;
    // Every window is built in this font, set before its controls so that they take it over.
    virtual const wxFont& GetInterfaceFont() const = 0;
    // Asks the operator for the interface language, keeps the choice and offers a restart.
    virtual void ChooseLanguage() = 0;
};

} // namespace vellum
