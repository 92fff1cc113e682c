#pragma once
// The application object: owns the settings, the plot folder, the big font, the locale and the
// interface font for the whole run, and hands them to the windows it creates as their context.
#include "model/settings_check.h"
#include "readers/shx.h"
#include "ui/ui_context.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/string.h>

#include <memory>

class CPlotterApp : public wxApp, public vellum::UiContext {
public:
    CPlotterApp();

    bool OnInit() override;
    int OnExit() override;

    // Start-up without the main window: font, store, language, help, folder, settings, images.
    // OnInit runs it and then opens the main window; GUI tests run it alone.
    void StartUp();
    // SIGTERM (a shutdown), SIGHUP (a closed terminal or session) and SIGQUIT stop the program as
    // its close box does, a plot under way cancelled first (CMainFrame::StopOnSignal). OnInit
    // installs them once the main window is up.
    void HandleStopSignals();
    // Exit without the toolkit's own exit step: stores "/Path" and "/Plotter", then releases the
    // locale, the store, the help provider and the font. OnExit runs it; GUI tests run it alone.
    void ShutDown();
    // What start-up set back to the defaults of the stored settings, for the operator; empty when
    // nothing was. OnInit shows it once the main window is up.
    wxString StoredSettingsMessage() const;

    PlotterSettings& GetSettings() override { return settings; }
    wxString GetPlotFolder() const override { return plotFolder; }
    void SetPlotFolder(const wxString& path) override { plotFolder = path; }
    // The application's big font, resolution and reading.
    ReadContext GetReadContext() const override { return ReadContext{&shxFont, settings.resolution, reading}; }
    // Kept under "/Reading" in the store.
    vellum::Reading GetReading() const override { return reading; }
    void SetReading(vellum::Reading chosen) override { reading = chosen; }
    const wxFont& GetInterfaceFont() const override { return interfaceFont; }
    void ChooseLanguage() override;

private:
    // The locale of the language kept in the store, without asking.
    void LoadStoredLanguage();

    CSHX shxFont;
    std::unique_ptr<wxLocale> locale;
    wxFont interfaceFont;
    wxString plotFolder;
    PlotterSettings settings;
    // What start-up set back to the defaults of the stored settings.
    vellum::SettingsTextReport storedSettingsReport;
    vellum::Reading reading = vellum::Reading::Classic;
};

wxDECLARE_APP(CPlotterApp);
