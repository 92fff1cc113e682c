#pragma once
// The plotter settings dialog: edits the program's one settings record. The controls are
// filled from the record when the dialog is built and written back only on OK.
#include "model/plotter_settings.h"
#include "output/buffer_handshake.h"
#include "output/calibration_plot.h"

#include <wx/dialog.h>
#include <wx/intl.h>

#include "model/settings_check.h"

#include <map>
#include <string>
#include <vector>

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
class wxUpdateUIEvent;

namespace vellum {
class UiContext;
}

class CPlotSetDlg : public wxDialog {
    wxDECLARE_CLASS(CPlotSetDlg);
    wxDECLARE_EVENT_TABLE();

public:
    enum {
        ID_CPLOTSETDLG = 10122,
        ID_PORT_KIND = 10136,
        ID_PORT_NUMBER = 10123,
        ID_LANGUAGE = 10119,
        ID_HORZ_FACTOR = 10126,
        ID_HORZ_CALCULATOR = 10036,
        ID_VERT_FACTOR = 10127,
        ID_VERT_CALCULATOR = 10037,
        ID_BLOCK_WIDTH = 10128,
        ID_BLOCK_LENGTH = 10009,
        ID_RESOLUTION = 10135,
        ID_SHOW_BLOCK = 10042,
        ID_BAUD_RATE = 10129,
        ID_DATA_BITS = 10130,
        ID_PARITY = 10131,
        ID_STOP_BITS = 10132,
        ID_FLOW_CONTROL = 10044,
        // Beyond the classic layout: where the port goes, and how points are written.
        ID_DESTINATION = 10137,
        ID_CHANGE_DESTINATION = 10138,
        ID_ENCODING = 10139,
        ID_PE_BASE = 10140,
        ID_READING = 10141,
        ID_ORDER = 10142,
        ID_TEST_PLOTTER = 10150, // asks the plotter on the destination who it is
    };
    static constexpr long DEFAULT_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

    // The dialog edits the context's station record; without a parent, Create
    // builds it later.
    explicit CPlotSetDlg(vellum::UiContext& context);
    CPlotSetDlg(vellum::UiContext& context, wxWindow* parent, wxWindowID id = ID_CPLOTSETDLG,
                const wxString& caption = _("Plotter setting"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = DEFAULT_STYLE);

    bool Create(wxWindow* parent, wxWindowID id = ID_CPLOTSETDLG, const wxString& caption = _("Plotter setting"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = DEFAULT_STYLE);

private:
    void Init();
    void CreateControls();
    void FillControls();
    // Returns the settings that made no sense and were stored as their defaults.
    std::vector<vellum::SettingsCorrection> StoreSettings();
    bool SerialChosen() const;
    // The destination of a serial port as the station record has it, or as changed in this dialog.
    std::string SerialDestination(int port) const;
    // The destination of the chosen port.
    std::string ChosenDestination() const;
    // Shows the chosen port's destination and finds out whether the serial port of its number
    // leads to a serial line.
    void ShowDestination();
    // Opens the calculator and, after its OK, puts its factor into the given text.
    void RunCalculator(wxTextCtrl* factorText);

    void OnOk(wxCommandEvent& event);
    void OnHorzCalculator(wxCommandEvent& event);
    void OnVertCalculator(wxCommandEvent& event);
    void OnUpdateSerialChoice(wxUpdateUIEvent& event);
    void OnPortChanged(wxCommandEvent& event);
    void OnPortNumberChanged(wxSpinEvent& event);
    void OnChangeDestination(wxCommandEvent& event);
    void OnTestPlotter(wxCommandEvent& event);
    // The plotter and its line as the controls show them now, for a test or a calibration plot.
    PlotterSettings PlotterAsSet() const;
    vellum::BufferHandshake HandshakeAsSet() const;
    void OnUpdateDestinationButton(wxUpdateUIEvent& event);
    void OnUpdateEncoding(wxUpdateUIEvent& event);

    vellum::UiContext& uiContext;
    wxRadioBox* portKindBox;
    wxSpinCtrl* portNumberSpin;
    wxRadioBox* languageBox;
    wxTextCtrl* horzText;
    wxTextCtrl* vertText;
    wxTextCtrl* widthText;
    wxTextCtrl* lengthText;
    wxTextCtrl* resolutionText;
    wxCheckBox* showBlockCheck;
    wxChoice* baudRateChoice;
    wxChoice* dataBitsChoice;
    wxChoice* parityChoice;
    wxChoice* stopBitsChoice;
    wxChoice* flowControlChoice;
    wxStaticText* destinationText;
    wxChoice* encodingChoice;
    wxChoice* peBaseChoice;
    wxChoice* orderChoice;    // the order of each block's lines
    wxCheckBox* readingCheck; // the extended reading of drawings
    // Serial port destinations changed in this dialog, put into the station record on OK.
    std::map<int, std::string> changedDestinations;
    // Whether the serial port of the chosen number leads to a serial line, whose line settings
    // then apply. Finding out opens the device, so it is done when the destination changes, not
    // at every update of the controls.
    bool serialPortIsLine = false;
    // The calibration frame last chosen, offered again the next time.
    vellum::CalibrationFrame calibrationFrame;
};
