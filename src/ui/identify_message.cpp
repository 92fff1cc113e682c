/*
 * Turns the outcome of asking a plotter into one text, stopping at the earliest failure: the line
 * could not be asked, or nothing answered. Once at least one answer came, all four are listed, so
 * a partly filled identity is still shown.
 */
#include "ui/identify_message.h"

#include <wx/intl.h>

namespace {

// An empty string stands for a question without an answer; anything else is decoded as UTF-8.
wxString Shown(const std::string& answer) { return answer.empty() ? _("no answer") : wxString::FromUTF8(answer); }

} // namespace

wxString IdentifyMessage(const std::string& device, bool asked, const vellum::PlotterIdentity& identity,
                         const vellum::ChannelFailure& failure)
{
    const wxString where = wxString::FromUTF8(device);
    if (!asked) return wxString::Format(_("Cannot ask %s: %s"), where, wxString::FromUTF8(failure.Reason()));
    if (!identity.AnyAnswer())
        return wxString::Format(_("Nothing answered on %s. Is the plotter on and connected, and are its baud rate, "
                                  "data bits and parity those set here?"),
                                where);
    wxString text = wxString::Format(_("The plotter on %s answered:"), where) + "\n\n";
    text += wxString::Format(_("Model: %s"), Shown(identity.model)) + "\n";
    text += wxString::Format(_("Identification: %s"), Shown(identity.identification)) + "\n";
    text += wxString::Format(_("Buffer: %s bytes"), Shown(identity.bufferSize)) + "\n";
    text += wxString::Format(_("Status: %s"), Shown(identity.status));
    return text;
}
