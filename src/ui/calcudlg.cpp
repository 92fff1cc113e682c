/*
 * Works out a scale factor as design size over measured size while the operator types. Both size
 * boxes report to OnSizeText, which recomputes from the two texts and writes the factor box, and
 * OK follows the stored factor through its update handler. An optional callback can plot a frame
 * and supply the design size, which sets off the same recomputation. The callback has to be
 * installed before Create, because CreateControls decides then whether its button exists.
 */
#include "ui/calcudlg.h"

#include "ui/lenient_number.h"
#include "ui/readable_width.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

using vellum::FitTextBox;
using vellum::ParseLenientFloat;

wxIMPLEMENT_CLASS(CCalcuDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CCalcuDlg, wxDialog)
    EVT_TEXT(CCalcuDlg::ID_DESIGN_SIZE, CCalcuDlg::OnSizeText)
    EVT_TEXT(CCalcuDlg::ID_REAL_SIZE, CCalcuDlg::OnSizeText)
    EVT_UPDATE_UI(wxID_OK, CCalcuDlg::OnUpdateOk)
    EVT_BUTTON(CCalcuDlg::ID_CALIBRATION_PLOT, CCalcuDlg::OnCalibrationPlot)
wxEND_EVENT_TABLE()

CCalcuDlg::CCalcuDlg(const wxFont& font) : interfaceFont(font) { Init(); }

// This constructor builds the dialog at once, while calibrationPlot is still empty, so a dialog
// made this way has no calibration button. To offer one, use the constructor with the font alone,
// then OfferCalibrationPlot, then Create.
CCalcuDlg::CCalcuDlg(const wxFont& font, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
    : interfaceFont(font)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CCalcuDlg::Init()
{
    designText = nullptr;
    realText = nullptr;
    factorText = nullptr;
    // 0 stands for no factor and keeps OK disabled.
    scaleFactor = 0.0f;
}

bool CCalcuDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style)
{
    SetFont(interfaceFont);
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxASCII_STR(wxDialogNameStr))) return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CCalcuDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto addRow = [&](const wxString& label, wxWindowID id, const wxString& value, long style, bool unit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        top->Add(row, 0, wxGROW | wxALL, 5);
        row->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* text = new wxTextCtrl(this, id, value, wxDefaultPosition, wxSize(80, -1), style);
        // Lengths of tens of metres in millimetres, and a factor with six decimals, show whole.
        FitTextBox(text, 80, wxString::FromCDouble(88888.888888, 6));
        row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        if (unit) row->Add(new wxStaticText(this, wxID_STATIC, _("MM")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return text;
    };
    designText = addRow(_("Design size "), ID_DESIGN_SIZE, wxEmptyString, 0, true);
    realText = addRow(_("Real size   "), ID_REAL_SIZE, wxEmptyString, 0, true);
    factorText = addRow(_("Scale factor"), ID_SCALE_FACTOR, _("0"), wxTE_READONLY, false);
    factorText->Enable(false);

    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxGROW | wxALL,
             5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxGROW | wxALL, 5);
    if (calibrationPlot)
        buttons->Add(new wxButton(this, ID_CALIBRATION_PLOT, _("Cali&bration plot...")), 0,
                     wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CCalcuDlg::OnSizeText(wxCommandEvent&)
{
    // A design size of 1000 and a real size of 998 give about 1.002004, shown as 1.00200;
    // GetScaleFactor returns the value before that rounding.
    const float design = ParseLenientFloat(designText->GetValue());
    const wxString realValue = realText->GetValue();
    const float real = ParseLenientFloat(realValue);
    // An empty or nearly zero measurement is caught before the division, so nothing is divided by
    // 0.
    const bool noReal = realValue.empty() || std::fabs(real) < 0.000001f;
    const float quotient = noReal ? 0.0f : design / real;
    // A quotient beyond the float range would hand an infinite factor to the settings.
    if (noReal || !std::isfinite(quotient)) {
        scaleFactor = 0.0f;
        factorText->SetValue(wxASCII_STR("0"));
        return;
    }
    scaleFactor = quotient;
    // The factor box has no entry in the event table, so writing its text does not run OnSizeText
    // again.
    factorText->SetValue(wxString::FromCDouble(scaleFactor, 5));
}

// A quotient below 0 is stored and shown, but it keeps OK disabled just as 0 does.
void CCalcuDlg::OnUpdateOk(wxUpdateUIEvent& event) { event.Enable(scaleFactor > 0.0f); }

void CCalcuDlg::OnCalibrationPlot(wxCommandEvent&)
{
    double designMm = 0;
    // When the plot did not succeed, both size boxes keep what they held.
    if (!calibrationPlot(this, designMm)) return;
    // SetValue raises a text event, so the factor is recomputed at once against whatever the real
    // size box holds; the focus then moves there for the new measurement.
    designText->SetValue(wxString::FromCDouble(designMm));
    realText->SetFocus();
}
