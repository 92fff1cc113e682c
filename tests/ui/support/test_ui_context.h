#pragma once
// A context of the test's own for the windows under test: its station record, folder and reading
// start as a first run has them and change only for this test; the font is the interface font.
// Saving writes the record into the test's store, as the program writes the user's.
#include "station/station_record.h"
#include "ui/interface_font.h"
#include "ui/ui_context.h"

#include <wx/config.h>

class TestUiContext : public vellum::UiContext {
public:
    TestUiContext() = default;
    TestUiContext(const TestUiContext&) = delete;
    TestUiContext& operator=(const TestUiContext&) = delete;

    vellum::StationRecord& Station() override { return station; }
    const vellum::StationRecord& Station() const override { return station; }
    void SaveStation() override
    {
        vellum::SaveStationRecord(*wxConfigBase::Get(), station);
        wxConfigBase::Get()->Flush();
    }
    wxString GetPlotFolder() const override { return plotFolder; }
    void SetPlotFolder(const wxString& path) override { plotFolder = path; }
    // Without the big font: text in drawings yields no strokes.
    ReadContext GetReadContext() const override { return vellum::StationReadContext(station, nullptr); }
    const wxFont& GetInterfaceFont() const override { return font; }
    void ChooseLanguage() override { ++languageRequests; }

    vellum::StationRecord station;
    // The parts of the record most tests set.
    PlotterSettings& settings = station.settings;
    vellum::Reading& reading = station.reading;
    wxString plotFolder;
    wxFont font = vellum::InterfaceFont();
    int languageRequests = 0;
};
