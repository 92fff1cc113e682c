#pragma once
// The toolkit's file selector behind a replaceable function. The native selector answers only
// once it has been shown, so GUI tests put their own answer in its place.
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace vellum {

// What wxFileSelector is asked.
struct FilePromptRequest {
    wxString message;
    wxString folder;
    wxString name;
    wxString extension;
    wxString filter;
    int flags = 0;
    wxWindow* parent = nullptr;
};

// The chosen path, empty when the operator cancelled.
using FilePrompt = std::function<wxString(const FilePromptRequest&)>;

// Asks through the installed prompt, the toolkit's file selector unless replaced.
wxString AskForFile(const FilePromptRequest& request);

// Installs prompt (an empty one restores the toolkit's selector); returns the one it replaces.
FilePrompt ReplaceFilePrompt(FilePrompt prompt);

} // namespace vellum
