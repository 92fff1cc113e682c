#pragma once
// The application started again over a store that holds only the given "/Language" (none: no
// key), as a program started by an operator of that language would be.
#include "app/plotterapp.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>

#include <optional>

inline void RestartAppWithLanguage(std::optional<long> language)
{
    wxGetApp().ShutDown();
    wxRemoveFile(wxFileConfig::GetLocalFileName("Vellum"));
    if (language) {
        wxFileConfig store("Vellum", "Tandroth");
        store.Write("/Language", *language);
        store.Flush();
    }
    wxGetApp().StartUp();
}

// The three interface languages by their stored numbers.
constexpr long kEnglish = 56;
constexpr long kSimplifiedChinese = 44;
constexpr long kTraditionalChinese = 45;
