#pragma once
// Answers a message box with OK (or the answer given) and keeps its text and caption, for the
// checks after it.
#include "expect_modal.h"

#include <wx/msgdlg.h>

class AnswerMessage : public wxExpectModalBase<wxMessageDialog, AnswerMessage> {
public:
    AnswerMessage(wxString& textOut, wxString& captionOut, int answerWith = wxID_OK)
        : text(&textOut), caption(&captionOut), answer(answerWith)
    {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *text = dialog->GetMessage();
        *caption = dialog->GetTitle();
        return answer;
    }

private:
    wxString* text;
    wxString* caption;
    int answer;
};
