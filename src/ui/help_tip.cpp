#include "ui/help_tip.h"

#include <wx/timer.h>
#include <wx/tipwin.h>

namespace vellum {

wxTipWindow* CHelpTipProvider::tip = nullptr;

CHelpTipProvider::CHelpTipProvider(int shownFor) : showMs(shownFor), timer(new wxTimer)
{
    timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { CloseTip(); });
}

CHelpTipProvider::~CHelpTipProvider()
{
    CloseTip();
    delete timer;
}

bool CHelpTipProvider::ShowHelp(wxWindowBase* window)
{
    const wxString text = GetHelp(window);
    if (text.empty()) return false;
    CloseTip();
    // The tip clears the pointer itself when it goes, whoever closes it.
    tip = new wxTipWindow(static_cast<wxWindow*>(window), text, 200, &tip);
    // A key pressed while the tip has the keyboard closes it as well.
    tip->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        event.Skip();
        CloseTip();
    });
    timer->StartOnce(showMs);
    return true;
}

void CHelpTipProvider::CloseTip()
{
    if (tip) tip->Close();
}

bool CHelpTipProvider::IsTipShown() { return tip != nullptr; }

} // namespace vellum
