#pragma once
// The application object: owns the settings, the plot folder, the big font, the locale and the
// interface font for the whole run.
#include "model/plotter_settings.h"
#include "readers/read_context.h"
#include "readers/shx.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/string.h>

#include <memory>

class CPlotterApp : public wxApp {
public:
    CPlotterApp();

    bool OnInit() override;
    int OnExit() override;

    // Start-up without the main window: font, store, language, help, folder, settings, images.
    // OnInit runs it and then opens the main window; GUI tests run it alone.
    void StartUp();
    // Exit without the toolkit's own exit step: stores "/Path" and "/Plotter", then releases the
    // locale, the store, the help provider and the font. OnExit runs it; GUI tests run it alone.
    void ShutDown();

    PlotterSettings& GetSettings() { return settings; }
    wxString GetPlotFolder() const { return plotFolder; }
    void SetPlotFolder(const wxString& path) { plotFolder = path; }
    CSHX& GetShxFont() { return shxFont; }
    // What the drawing readers need: the application's font, resolution and reading.
    ReadContext GetReadContext() const { return ReadContext{&shxFont, settings.resolution, reading}; }
    // The reading chosen in the settings dialog, kept under "/Reading" in the store.
    Reading GetReading() const { return reading; }
    void SetReading(Reading chosen) { reading = chosen; }
    void ApplyInterfaceFont(wxWindow* window) const;
    void ChooseLanguage(bool atStartup);

private:
    CSHX shxFont;
    std::unique_ptr<wxLocale> locale;
    wxFont interfaceFont;
    wxString plotFolder;
    PlotterSettings settings;
    Reading reading = Reading::Classic;
};

wxDECLARE_APP(CPlotterApp);
