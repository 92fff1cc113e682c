#pragma once
// The F1 help: the help text of a window in a small tip at the pointer. The toolkit's own tip
// stays until a click; this one also goes after a few seconds and at the next key.
#include <wx/cshelp.h>

class wxTimer;
class wxTipWindow;

namespace vellum {

class CHelpTipProvider : public wxSimpleHelpProvider {
public:
    explicit CHelpTipProvider(int showMs = 6000);
    ~CHelpTipProvider() override;

    bool ShowHelp(wxWindowBase* window) override;

    // Closes the tip of whichever provider of this kind shows one; used for any key.
    static void CloseTip();
    static bool IsTipShown();

private:
    int showMs;
    wxTimer* timer;
    static wxTipWindow* tip;
};

} // namespace vellum
