#pragma once
// The text GTK draws for a label, after it has taken its mnemonic marks out. GTK's own function
// is looked up in the running program: the toolkit has loaded GTK, whose headers a build of
// Vellum does not need.
#include <wx/stattext.h>

#include <dlfcn.h>

inline wxString ShownLabel(wxStaticText* label)
{
    using LabelText = const char* (*)(void*);
    static const auto labelText = reinterpret_cast<LabelText>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    if (!labelText) return wxString("gtk_label_get_text not found");
    return wxString::FromUTF8(labelText(label->GetHandle()));
}
