/*
 * Carries the run's state between the user's store and the windows. Load fills the font, the plot
 * folder and the station record, and keeps a report of corrected settings that
 * StoredSettingsMessage later turns into text. Store writes folder and record back.
 */
#include "app/app_context.h"

#include "readers/data_folders.h"
#include "ui/interface_font.h"
#include "ui/settings_message.h"

#include <wx/config.h>

#include <cstdio>
#include <string>

namespace vellum {

AppContext::AppContext(std::function<void()> choose) : chooseLanguage(std::move(choose)), interfaceFont(InterfaceFont())
{}

void AppContext::Load(wxConfigBase& store, const wxString& programFolder)
{
    // A missing or foreign font only means that text in drawings has no strokes.
    const std::string font = FindDataFile(FontFolders(std::string(programFolder.utf8_str())), "Hztxt.shx");
    if (!font.empty()) shxFont.Load(font);

    if (!store.Read("/Path", &plotFolder)) plotFolder = programFolder;

    // Emptied first, so a second Load does not repeat the corrections of the one before.
    storedSettingsReport = SettingsTextReport{};
    station = LoadStationRecord(store, &storedSettingsReport);
    for (const std::string& line : storedSettingsReport.Describe())
        std::fprintf(stderr, "vellum: warning: stored settings: %s\n", line.c_str());
}

void AppContext::Store(wxConfigBase& store) const
{
    store.Write("/Path", plotFolder);
    SaveStationRecord(store, station);
}

wxString AppContext::StoredSettingsMessage() const
{
    if (storedSettingsReport.Empty()) return wxString();
    return SettingsCorrectedMessage(storedSettingsReport.corrections, storedSettingsReport.overlongText != 0);
}

void AppContext::SaveStation()
{
    // Only the station record goes out here; a changed plot folder waits for Store.
    wxConfigBase& store = *wxConfigBase::Get();
    SaveStationRecord(store, station);
    store.Flush();
}

} // namespace vellum
