#pragma once
// The application object: owns the locale and the context it hands to the windows it creates
// (the station record, the plot folder, the fonts) for the whole run.
#include "app/app_context.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

#include <memory>

class CPlotterApp : public wxApp {
public:
    CPlotterApp();

    bool OnInit() override;
    int OnExit() override;

    // Start-up without the main window: store, language, help, the context (font, folder, station
    // record), images. OnInit runs it and then opens the main window; GUI tests run it alone.
    void StartUp();
    // SIGTERM (a shutdown), SIGHUP (a closed terminal or session) and SIGQUIT stop the program as
    // its close box does, a plot under way cancelled first (CMainFrame::StopOnSignal). OnInit
    // installs them once the main window is up.
    void HandleStopSignals();
    // Exit without the toolkit's own exit step: stores the context, then releases the locale, the
    // store, the help provider and the font. OnExit runs it; GUI tests run it alone.
    void ShutDown();

    vellum::AppContext& Context() { return context; }
    // Asks the operator for the interface language, keeps the choice and offers a restart.
    void ChooseLanguage();

private:
    // The locale of the language kept in the store, without asking.
    void LoadStoredLanguage();

    std::unique_ptr<wxLocale> locale;
    vellum::AppContext context;
};

wxDECLARE_APP(CPlotterApp);
