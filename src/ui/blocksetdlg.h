#pragma once
// The block range dialog: which print blocks of one plot-list file are plotted, counted from 1.
// OK is only possible while 1 <= begin <= stop <= total.
#include <wx/dialog.h>
#include <wx/intl.h>

class wxTextCtrl;
class wxUpdateUIEvent;
class wxCommandEvent;

class CBlockSetDlg : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CBlockSetDlg);
    wxDECLARE_EVENT_TABLE();

public:
    enum {
        ID_CBLOCKSETDLG = 10023,
        ID_TOTAL_BLOCK = 10024,
        ID_BEGIN_BLOCK = 10025,
        ID_STOP_BLOCK = 10026,
    };
    static constexpr long DEFAULT_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

    CBlockSetDlg();
    CBlockSetDlg(wxWindow* parent, wxWindowID id = ID_CBLOCKSETDLG, const wxString& caption = _("CBlockSetDlg"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                 long style = DEFAULT_STYLE);

    bool Create(wxWindow* parent, wxWindowID id = ID_CBLOCKSETDLG, const wxString& caption = _("CBlockSetDlg"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = DEFAULT_STYLE);

    // Takes the row's numbers, pulls begin and stop into 1..total (stop not below begin) and
    // shows them.
    void SetBlocks(int total, int begin, int stop);

    int GetTotalBlocks() const { return totalBlocks; }
    int GetBeginBlock() const { return beginBlock; }
    int GetStopBlock() const { return stopBlock; }

private:
    void Init();
    void CreateControls();

    void OnBeginText(wxCommandEvent& event);
    void OnStopText(wxCommandEvent& event);
    void OnUpdateOk(wxUpdateUIEvent& event);

    wxTextCtrl* totalText;
    wxTextCtrl* beginText;
    wxTextCtrl* stopText;
    // Always the numbers the texts last showed.
    int totalBlocks;
    int beginBlock;
    int stopBlock;
};
