/*
 * Builds a small closable box from nested sizers: an icon and product row, a maker row, a dividing
 * line and a button row. The constructor stores the font, clears the pointers in Init and then
 * runs Create, which makes the window before CreateControls fills it, since controls need an
 * existing parent. The filled box is fitted to its contents and centred. The Close button and the
 * Escape key both end in Close.
 */
#include "ui/aboutdlg.h"

#include "ui/button_images.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

using vellum::LoadProgramIcon;

wxIMPLEMENT_CLASS(CAboutDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CAboutDlg, wxDialog)
    EVT_BUTTON(wxID_CLOSE, CAboutDlg::OnCloseButton)
    EVT_CHAR_HOOK(CAboutDlg::OnCharHook)
wxEND_EVENT_TABLE()

CAboutDlg::CAboutDlg(const wxFont& font, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
    : interfaceFont(font)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CAboutDlg::Init()
{
    topSizer = nullptr;
    iconBitmap = nullptr;
}

bool CAboutDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // This fits the window to the sizer's minimum and forbids anything smaller, so the size passed
    // in does not last.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre();
    // Last, so that every control takes the interface font.
    SetFont(interfaceFont);
    return true;
}

void CAboutDlg::CreateControls()
{
    topSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(topSizer);

    auto* productRow = new wxBoxSizer(wxHORIZONTAL);
    topSizer->Add(productRow, 0, wxEXPAND | wxALL, 5);
    iconBitmap = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap);
    productRow->Add(iconBitmap, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    productRow->Add(new wxStaticText(this, wxID_STATIC, _("Vellum Plot Station Version 1.0")), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* makerRow = new wxBoxSizer(wxHORIZONTAL);
    topSizer->Add(makerRow, 0, wxEXPAND | wxALL, 5);
    makerRow->Add(new wxStaticText(this, wxID_STATIC, _("2026, Tandroth Garment Systems")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 5);

    topSizer->Add(new wxStaticLine(this, wxID_STATIC), 0, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    topSizer->Add(buttonRow, 0, wxEXPAND | wxALL, 5);
    buttonRow->AddStretchSpacer();
    buttonRow->Add(new wxButton(this, wxID_CLOSE, _("&Close")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The bitmap control starts empty and gets its picture here, before Create measures the sizer,
    // so the fitted box has room for the icon.
    iconBitmap->SetIcon(LoadProgramIcon());
    // The icon's size is known only now.
    topSizer->Layout();
}

// The toolkit's default answer to Close ends or hides the dialog without deleting it, so its owner
// must still destroy it.
void CAboutDlg::OnCloseButton(wxCommandEvent&) { Close(); }

// Other keys must be skipped on, or Tab and Enter would never reach the controls.
void CAboutDlg::OnCharHook(wxKeyEvent& event)
{
    // The box has no Cancel button for the toolkit to press on Escape: Escape closes it as
    // the close box does.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}
