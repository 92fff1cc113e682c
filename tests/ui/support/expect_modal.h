#pragma once
// Answering modal dialogs in GUI tests through the toolkit's modal hook, so that no test ever
// waits on a window nobody can click:
//   wxTEST_DIALOG(ClickButton(button), wxExpectModal<wxMessageDialog>(wxNO));
// A dialog the test did not expect is a test failure and is answered with Cancel at once.
#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <utility>

// The toolkit's testing header reports through its assertion dialog and then shows an unexpected
// dialog for real; here both become a test failure and an immediate Cancel.
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

class GTestModalHook : public wxTestingModalHook {
public:
    GTestModalHook(const char* file, int line, const char* func) : wxTestingModalHook(file, line, func) {}

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Hands the dialog to look, which checks what it shows and returns the answer.
template <class Dialog>
class InspectModal : public wxExpectModalBase<Dialog, InspectModal<Dialog>> {
public:
    explicit InspectModal(std::function<int(Dialog*)> inspect) : look(std::move(inspect)) {}

protected:
    int OnInvoked(Dialog* dialog) const override { return look(dialog); }

private:
    std::function<int(Dialog*)> look;
};
