/*
 * Lets the operator choose a range of blocks, with the total shown read-only above two number
 * boxes. SetBlocks needs the text boxes that Create makes; it corrects the given range and shows
 * it. After that each edit stores whatever number its text parses to, in range or not, and only
 * the update handler of OK judges the three numbers together. The getters can therefore return an
 * invalid range until the dialog ends with OK.
 */
#include "ui/blocksetdlg.h"

#include "ui/lenient_number.h"
#include "ui/readable_width.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using vellum::FitTextBox;
using vellum::ParseLenientInt;

// The dynamic class macro needs the default constructor, which leaves the window to be made by a
// later Create.
wxIMPLEMENT_DYNAMIC_CLASS(CBlockSetDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CBlockSetDlg, wxDialog)
    EVT_TEXT(CBlockSetDlg::ID_BEGIN_BLOCK, CBlockSetDlg::OnBeginText)
    EVT_TEXT(CBlockSetDlg::ID_STOP_BLOCK, CBlockSetDlg::OnStopText)
    EVT_UPDATE_UI(wxID_OK, CBlockSetDlg::OnUpdateOk)
wxEND_EVENT_TABLE()

CBlockSetDlg::CBlockSetDlg() { Init(); }

CBlockSetDlg::CBlockSetDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CBlockSetDlg::Init()
{
    totalText = nullptr;
    beginText = nullptr;
    stopText = nullptr;
    // With a total of 0 no range passes the test in OnUpdateOk, so OK stays disabled until
    // SetBlocks gives a total.
    totalBlocks = 0;
    beginBlock = 0;
    stopBlock = 0;
}

bool CBlockSetDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // This dialog keeps the toolkit's default font.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // On failure no controls are built and the text pointers stay null, so SetBlocks must not be
    // called then.
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxASCII_STR(wxDialogNameStr))) return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CBlockSetDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto addRow = [&](const wxString& label, wxWindowID id, long style) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        top->Add(row, 0, wxGROW | wxALL, 5);
        row->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* text = new wxTextCtrl(this, id, _("0"), wxDefaultPosition, wxSize(40, -1), style);
        // Room for a five-digit block number at least.
        FitTextBox(text, 40, wxASCII_STR("88888"));
        row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return text;
    };
    totalText = addRow(_("Total block"), ID_TOTAL_BLOCK, wxTE_READONLY);
    totalText->Enable(false);
    beginText = addRow(_("Begin block"), ID_BEGIN_BLOCK, 0);
    stopText = addRow(_("Stop block"), ID_STOP_BLOCK, 0);

    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxGROW | wxALL,
             5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_LEFT | wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CBlockSetDlg::SetBlocks(int total, int begin, int stop)
{
    totalBlocks = total;
    // The upper limit is applied first and the lower one last, so 1 wins when the total is 0; OK
    // then stays disabled because 1 exceeds the total. With total 10, begin 8 and stop 3, begin
    // stays 8 and stop is raised from 3 to 8.
    beginBlock = std::max(std::min(begin, totalBlocks), 1);
    stopBlock = std::max(std::min(stop, totalBlocks), 1);
    stopBlock = std::max(stopBlock, beginBlock);

    // Setting the begin and stop texts runs their change handlers, which read back the same numbers.
    totalText->SetValue(wxString::Format("%d", totalBlocks));
    beginText->SetValue(wxString::Format("%d", beginBlock));
    stopText->SetValue(wxString::Format("%d", stopBlock));
}

// The number is not clamped here, because a text passes through unfinished values while it is
// typed: 12 is 1 first.
void CBlockSetDlg::OnBeginText(wxCommandEvent& event) { beginBlock = ParseLenientInt(event.GetString()); }

void CBlockSetDlg::OnStopText(wxCommandEvent& event) { stopBlock = ParseLenientInt(event.GetString()); }

void CBlockSetDlg::OnUpdateOk(wxUpdateUIEvent& event)
{
    event.Enable(1 <= beginBlock && beginBlock <= stopBlock && stopBlock <= totalBlocks);
}
