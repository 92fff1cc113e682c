#pragma once
// A context of the test's own for the windows under test: its settings, folder and reading start
// as a first run has them and change only for this test; the font is the interface font.
#include "ui/interface_font.h"
#include "ui/ui_context.h"

class TestUiContext : public vellum::UiContext {
public:
    PlotterSettings& GetSettings() override { return settings; }
    wxString GetPlotFolder() const override { return plotFolder; }
    void SetPlotFolder(const wxString& path) override { plotFolder = path; }
    // Without the big font: text in drawings yields no strokes.
    ReadContext GetReadContext() const override { return ReadContext{nullptr, settings.resolution, reading}; }
    vellum::Reading GetReading() const override { return reading; }
    void SetReading(vellum::Reading chosen) override { reading = chosen; }
    const wxFont& GetInterfaceFont() const override { return font; }
    void ChooseLanguage() override { ++languageRequests; }

    PlotterSettings settings;
    wxString plotFolder;
    vellum::Reading reading = vellum::Reading::Classic;
    wxFont font = vellum::InterfaceFont();
    int languageRequests = 0;
};
