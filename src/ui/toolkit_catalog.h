#pragma once
// The toolkit's own message catalog. Debian installs it with the toolkit's version in its name
// ("wxstd-3.2"); elsewhere it is plain "wxstd".
#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/version.h>

namespace vellum {

inline wxString VersionedToolkitCatalog()
{
    return wxString("wxstd-") + wxSTRINGIZE(wxMAJOR_VERSION) "." wxSTRINGIZE(wxMINOR_VERSION);
}

// A text of the toolkit in the interface language, from whichever of its catalogs is loaded.
inline wxString ToolkitTranslation(const wxString& text)
{
    if (wxTranslations* translations = wxTranslations::Get())
        for (const wxString& domain : {VersionedToolkitCatalog(), wxString("wxstd")})
            if (const wxString* translated = translations->GetTranslatedString(text, domain)) return *translated;
    return text;
}

} // namespace vellum
