#pragma once
// The compensation factor calculator: the factor is the design size of a length divided by the
// same length as measured on paper. OK is only possible while the factor is above 0.
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/intl.h>

#include <functional>

class wxTextCtrl;
class wxUpdateUIEvent;
class wxCommandEvent;

class CCalcuDlg : public wxDialog {
    wxDECLARE_CLASS(CCalcuDlg);
    wxDECLARE_EVENT_TABLE();

public:
    enum {
        ID_CCALCUDLG = 10038,
        ID_DESIGN_SIZE = 10039,
        ID_REAL_SIZE = 10040,
        ID_SCALE_FACTOR = 10041,
        ID_CALIBRATION_PLOT = 10152, // beyond the classic layout
    };
    // Plots a calibration frame; true once it is on paper, with the length to measure in designMm.
    using CalibrationPlot = std::function<bool(wxWindow* parent, double& designMm)>;
    static constexpr long DEFAULT_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

    // Every text of the dialog is set in font; without a parent, Create builds it later.
    explicit CCalcuDlg(const wxFont& font);
    CCalcuDlg(const wxFont& font, wxWindow* parent, wxWindowID id = ID_CCALCUDLG,
              const wxString& caption = _("CCalcuDlg"), const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300), long style = DEFAULT_STYLE);

    bool Create(wxWindow* parent, wxWindowID id = ID_CCALCUDLG, const wxString& caption = _("CCalcuDlg"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = DEFAULT_STYLE);

    // Offers "Calibration plot..." beside OK; once plotted, the design size is the frame's length
    // and the measured one is typed next. Called before Create.
    void OfferCalibrationPlot(CalibrationPlot plot) { calibrationPlot = std::move(plot); }

    // The last computed factor; 0 when there is none.
    float GetScaleFactor() const { return scaleFactor; }

private:
    void Init();
    void CreateControls();

    void OnSizeText(wxCommandEvent& event);
    void OnUpdateOk(wxUpdateUIEvent& event);
    void OnCalibrationPlot(wxCommandEvent& event);

    wxFont interfaceFont;
    wxTextCtrl* designText;
    wxTextCtrl* realText;
    wxTextCtrl* factorText;
    float scaleFactor;
    CalibrationPlot calibrationPlot;
};
