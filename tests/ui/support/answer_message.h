#pragma once
// Answers a message box with OK and keeps its text and caption, for the checks after it.
#include "expect_modal.h"

#include <wx/msgdlg.h>

class AnswerMessage : public wxExpectModalBase<wxMessageDialog, AnswerMessage> {
public:
    AnswerMessage(wxString& textOut, wxString& captionOut) : text(&textOut), caption(&captionOut) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *text = dialog->GetMessage();
        *caption = dialog->GetTitle();
        return wxID_OK;
    }

private:
    wxString* text;
    wxString* caption;
};
