#pragma once
// The context the application hands its windows: the station record, the plot folder, the big
// font and the interface font of the run, loaded from the user's store at start-up and written
// back to it at exit.
#include "model/settings_check.h"
#include "readers/shx.h"
#include "station/station_record.h"
#include "ui/ui_context.h"

#include <wx/font.h>
#include <wx/string.h>

#include <functional>

class wxConfigBase;

namespace vellum {

class AppContext final : public UiContext {
public:
    // chooseLanguage asks for the interface language (the application's locale).
    explicit AppContext(std::function<void()> chooseLanguage);

    // The big font (from the working folder, else beside the program, else the installed data
    // folder), the plot folder (the program's folder when none is stored) and the station record.
    // Stored settings that made no sense are said on standard error and kept for the operator.
    void Load(wxConfigBase& store, const wxString& programFolder);
    // Writes the plot folder ("/Path") and the station record; a store that cannot be written
    // loses this run's changes, and nothing is reported.
    void Store(wxConfigBase& store) const;
    // Lets the big font go.
    void Unload() { shxFont.Unload(); }
    // What Load set back to the defaults of the stored settings, for the operator; empty when
    // nothing was.
    wxString StoredSettingsMessage() const;

    StationRecord& Station() override { return station; }
    const StationRecord& Station() const override { return station; }
    // Into the toolkit's default store, flushed: vellum-plot counts with it at once, and a crash
    // keeps a fresh calibration.
    void SaveStation() override;
    wxString GetPlotFolder() const override { return plotFolder; }
    void SetPlotFolder(const wxString& path) override { plotFolder = path; }
    // The big font, with the record's resolution and reading.
    ReadContext GetReadContext() const override { return StationReadContext(station, &shxFont); }
    const wxFont& GetInterfaceFont() const override { return interfaceFont; }
    void ChooseLanguage() override { chooseLanguage(); }

private:
    std::function<void()> chooseLanguage;
    CSHX shxFont;
    wxFont interfaceFont;
    wxString plotFolder;
    StationRecord station;
    SettingsTextReport storedSettingsReport;
};

} // namespace vellum
