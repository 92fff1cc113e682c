#pragma once
// Answers a message box with OK (or the answer given) and keeps its text, caption and icon, for the
// checks after it.
#include "expect_modal.h"

#include <wx/msgdlg.h>

class AnswerMessage : public wxExpectModalBase<wxMessageDialog, AnswerMessage> {
public:
    AnswerMessage(wxString& textOut, wxString& captionOut, long* iconOut = nullptr, int answerWith = wxID_OK)
        : text(&textOut), caption(&captionOut), icon(iconOut), answer(answerWith)
    {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *text = dialog->GetMessage();
        *caption = dialog->GetTitle();
        if (icon) *icon = dialog->GetMessageDialogStyle() & wxICON_MASK;
        return answer;
    }

private:
    wxString* text;
    wxString* caption;
    long* icon;
    int answer;
};
