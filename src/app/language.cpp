// The interface language: a locale from the stored language number and the "Plotter" catalogs.
#include "app/plotterapp.h"
#include "ui/toolkit_catalog.h"

#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

using vellum::VersionedToolkitCatalog;

namespace {

// Stored language numbers keep the numbering older versions wrote into "/Language".
constexpr long LANGUAGE_ENGLISH = 56;
constexpr long LANGUAGE_CHINESE_SIMPLIFIED = 44;
constexpr long LANGUAGE_CHINESE_TRADITIONAL = 45;

int ToolkitLanguage(long stored)
{
    switch (stored) {
    case LANGUAGE_ENGLISH: return wxLANGUAGE_ENGLISH_UK;
    case LANGUAGE_CHINESE_TRADITIONAL: return wxLANGUAGE_CHINESE_TRADITIONAL;
    default: return wxLANGUAGE_CHINESE_SIMPLIFIED;
    }
}

// A language whose system locale is not installed still gets its catalog; the toolkit's
// complaint about the missing system locale is not for the operator. The toolkit's own catalog
// comes too; catalog texts always reach us converted, so there is no encoding to ask for.
std::unique_ptr<wxLocale> MakeLocale(long stored)
{
    wxLogNull quiet;
    auto locale = std::make_unique<wxLocale>();
    locale->Init(ToolkitLanguage(stored), wxLOCALE_LOAD_DEFAULT);
    // The toolkit looks for its catalog under one name; Debian ships it under the other.
    if (wxTranslations* translations = wxTranslations::Get())
        for (const wxString& name : {VersionedToolkitCatalog(), wxString("wxstd")})
            if (!translations->IsLoaded(name)) locale->AddCatalog(name);
    locale->AddCatalog("Plotter");
    return locale;
}

// Starts the program's own executable again without waiting for it. The path goes as one
// argument, so a folder with spaces in its name still works; a failure is not reported, the
// running instance ends all the same.
void StartNewInstance()
{
    wxLogNull quiet;
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    const wchar_t* const argv[] = {program.wc_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC);
}

// The toolkit fits the list for a shorter row than the GTK themes draw, which half hides the
// third entry; the dialog gets room for every entry, and 200 x 150 at least.
void ShowEveryEntry(wxSingleChoiceDialog& dialog)
{
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* list = wxDynamicCast(child, wxListBox)) {
            const int rowHeight = list->GetCharHeight() + 8;
            list->SetMinSize(wxSize(-1, static_cast<int>(list->GetCount()) * rowHeight + 4));
            dialog.Fit();
        }
    }
    wxSize size = dialog.GetSize();
    size.IncTo(wxSize(200, 150));
    dialog.SetSize(size);
}

} // namespace

void CPlotterApp::LoadStoredLanguage()
{
    locale.reset();
    locale = MakeLocale(wxConfigBase::Get()->ReadLong("/Language", LANGUAGE_CHINESE_SIMPLIFIED));
}

void CPlotterApp::ChooseLanguage()
{
    wxConfigBase* store = wxConfigBase::Get();
    const long numbers[] = {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL};
    const wxString choices[] = {_("English"), _("Chinese Simplified"), _("Chinese Traditional")};
    wxSingleChoiceDialog dialog(nullptr, _("Please choose language:"), _("Language"), 3, choices);
    // The language in use is the one offered.
    for (int entry = 0; entry < 3; ++entry)
        if (locale && locale->GetLanguage() == ToolkitLanguage(numbers[entry])) dialog.SetSelection(entry);
    ShowEveryEntry(dialog);
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK) return;

    const long chosen = numbers[dialog.GetSelection()];
    locale.reset();
    locale = MakeLocale(chosen);
    store->Write("/Language", chosen);
    store->Flush();

    if (wxMessageBox(_("Would you restart the application now?"), _("Restart Application"),
                     wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    // Leaving the event loop ends this instance through OnExit, which stores the plot folder
    // and the settings.
    ExitMainLoop();
    StartNewInstance();
}
