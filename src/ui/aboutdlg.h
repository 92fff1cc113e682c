#pragma once
// The about box: the program icon, the product line and the year and maker line.
#include <wx/dialog.h>
#include <wx/font.h>

class wxBoxSizer;
class wxStaticBitmap;

class CAboutDlg : public wxDialog {
    wxDECLARE_CLASS(CAboutDlg);
    wxDECLARE_EVENT_TABLE();

public:
    // Every text of the box is set in font.
    CAboutDlg(const wxFont& font, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

private:
    void Init();
    void CreateControls();
    void OnCloseButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxFont interfaceFont;
    wxBoxSizer* topSizer;
    wxStaticBitmap* iconBitmap;
};
