/*
 * Sends file questions through one replaceable function held in a local static, which starts as
 * the toolkit's selector on first use.
 */
#include "ui/file_prompt.h"

#include <wx/filedlg.h>

#include <utility>

namespace vellum {
namespace {

wxString ToolkitFileSelector(const FilePromptRequest& r)
{
    return wxFileSelector(r.message, r.folder, r.name, r.extension, r.filter, r.flags, r.parent);
}

FilePrompt& InstalledPrompt()
{
    static FilePrompt prompt = ToolkitFileSelector;
    return prompt;
}

} // namespace

wxString AskForFile(const FilePromptRequest& request) { return InstalledPrompt()(request); }

FilePrompt ReplaceFilePrompt(FilePrompt prompt)
{
    // An empty function would throw when AskForFile next calls it.
    if (!prompt) prompt = ToolkitFileSelector;
    return std::exchange(InstalledPrompt(), std::move(prompt));
}

} // namespace vellum
