#include "ui/plotsetdlg.h"

#include "output/destination.h"
#include "output/host_lookup.h"
#include "output/plain_device_channel.h"
#include "output/plotter.h"

#include "ui/button_images.h"
#include "ui/calcudlg.h"
#include "ui/calibration_run.h"
#include "ui/identify_message.h"
#include "ui/lenient_number.h"
#include "ui/readable_width.h"
#include "ui/settings_message.h"
#include "ui/ui_context.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

using vellum::FitTextBox;
using vellum::LoadProgramIcon;
using vellum::ParseLenientFloat;
using vellum::ParseLenientInt;
using vellum::Reading;
using vellum::UiContext;

wxIMPLEMENT_CLASS(CPlotSetDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CPlotSetDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CPlotSetDlg::OnOk)
    EVT_BUTTON(CPlotSetDlg::ID_HORZ_CALCULATOR, CPlotSetDlg::OnHorzCalculator)
    EVT_BUTTON(CPlotSetDlg::ID_VERT_CALCULATOR, CPlotSetDlg::OnVertCalculator)
    EVT_UPDATE_UI(CPlotSetDlg::ID_BAUD_RATE, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_UPDATE_UI(CPlotSetDlg::ID_DATA_BITS, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_UPDATE_UI(CPlotSetDlg::ID_PARITY, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_UPDATE_UI(CPlotSetDlg::ID_STOP_BITS, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_UPDATE_UI(CPlotSetDlg::ID_FLOW_CONTROL, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_RADIOBOX(CPlotSetDlg::ID_PORT_KIND, CPlotSetDlg::OnPortChanged)
    EVT_SPINCTRL(CPlotSetDlg::ID_PORT_NUMBER, CPlotSetDlg::OnPortNumberChanged)
    EVT_BUTTON(CPlotSetDlg::ID_CHANGE_DESTINATION, CPlotSetDlg::OnChangeDestination)
    EVT_UPDATE_UI(CPlotSetDlg::ID_CHANGE_DESTINATION, CPlotSetDlg::OnUpdateDestinationButton)
    EVT_BUTTON(CPlotSetDlg::ID_TEST_PLOTTER, CPlotSetDlg::OnTestPlotter)
    EVT_UPDATE_UI(CPlotSetDlg::ID_TEST_PLOTTER, CPlotSetDlg::OnUpdateSerialChoice)
    EVT_UPDATE_UI(CPlotSetDlg::ID_ENCODING, CPlotSetDlg::OnUpdateEncoding)
    EVT_UPDATE_UI(CPlotSetDlg::ID_PE_BASE, CPlotSetDlg::OnUpdateEncoding)
wxEND_EVENT_TABLE()

namespace {

// Entry positions of the port radio box.
constexpr int kSerialEntry = 0;
constexpr int kParallelEntry = 1;
// The languages, in the order of the dialect table.
constexpr const char* kLanguageEntries[] = {wxTRANSLATE("&HP/GL2"), wxTRANSLATE("&DMPL")};
static_assert(std::size(kLanguageEntries) == std::size(vellum::kPlotterDialects),
              "every plotter language has its entry in the list");

// Entries shown when the dialog is built, before the record fills it.
constexpr int kDefaultBaudEntry = 6;     // "9600"
constexpr int kDefaultDataBitsEntry = 4; // "8"
constexpr int kDefaultParityEntry = static_cast<int>(vellum::Parity::kNone);
constexpr int kDefaultStopBitsEntry = static_cast<int>(vellum::StopBits::kOne);
constexpr int kDefaultFlowEntry = static_cast<int>(vellum::FlowControl::kCtsRts);
// After the line modes: the plotter's buffer handshakes, kept in the store, not the record.
constexpr int kBufferQueryEntry = vellum::kFlowControlModes;
constexpr int kEnqAckEntry = kBufferQueryEntry + 1;

// List entries go through the interface language like every other text.
template <class Keys>
wxArrayString Translated(const Keys& keys)
{
    wxArrayString texts;
    for (const char* key : keys) texts.Add(wxGetTranslation(wxString::FromUTF8(key)));
    return texts;
}
wxArrayString Translated(std::initializer_list<const char*> keys) { return Translated<>(keys); }

// The language entry of a stored language; one no dialect speaks shows as DMPL.
int LanguageEntry(int storedLanguage)
{
    const vellum::PlotterDialect* dialect = vellum::DialectOf(storedLanguage);
    if (!dialect) dialect = &vellum::DialectOf(vellum::PlotterLanguage::kDmpl);
    return static_cast<int>(dialect - std::begin(vellum::kPlotterDialects));
}

int StoredLanguage(int entry) { return static_cast<int>(vellum::kPlotterDialects[entry].language); }

// The entry whose text is the number, ignoring case, or the fallback entry.
void SelectNumber(wxChoice* choice, int value, int fallback)
{
    const int entry = choice->FindString(wxString::Format("%d", value), false);
    choice->SetSelection(entry == wxNOT_FOUND ? fallback : entry);
}

// Lines no wider than width in the window's font, broken at a blank where the line has one, else
// between any two characters: Chinese puts no blanks between words, and the toolkit's own wrapping
// breaks only at blanks.
wxString WrapToWidth(wxWindow* window, const wxString& text, int width)
{
    const auto wide = [](wxUniChar ch) { return ch.GetValue() >= 0x2E80; };
    // Chinese punctuation that closes a phrase never starts a line: it goes with the word before.
    const wxString closing = wxString::FromUTF8("\xe3\x80\x82\xef\xbc\x8c\xe3\x80\x81\xef\xbc\x9b\xef\xbc\x9a"
                                                "\xef\xbc\x9f\xef\xbc\x81\xef\xbc\x89");
    wxString wrapped, line;
    for (const wxUniChar c : text) {
        if (!line.empty() && window->GetTextExtent(line + c).x > width) {
            // The line ends before the word of Latin letters it is in, after a blank or a Chinese
            // character; between two Chinese characters it may end anywhere.
            size_t cut = line.size();
            const bool closes = closing.Find(c) != wxNOT_FOUND;
            if ((!wide(c) || closes) && c != ' ')
                while (cut > 0 && line[cut - 1] != ' ' && !wide(line[cut - 1])) --cut;
            if (closes && cut == line.size() && cut > 1) --cut; // the character it closes goes along
            if (cut == 0) cut = line.size();
            wxString rest = line.substr(cut);
            line.Truncate(cut);
            wrapped += line.Trim() + '\n';
            line = rest;
            if (c == ' ' && line.empty()) continue;
        }
        line += c;
    }
    return wrapped + line;
}

// A position read from the store may lie outside the list; such a value keeps the built entry.
void SelectPosition(wxChoice* choice, int position)
{
    if (position >= 0 && position < static_cast<int>(choice->GetCount())) choice->SetSelection(position);
}

} // namespace

CPlotSetDlg::CPlotSetDlg(UiContext& context) : uiContext(context) { Init(); }

CPlotSetDlg::CPlotSetDlg(UiContext& context, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style)
    : uiContext(context)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CPlotSetDlg::Init()
{
    portKindBox = nullptr;
    portNumberSpin = nullptr;
    languageBox = nullptr;
    horzText = nullptr;
    vertText = nullptr;
    widthText = nullptr;
    lengthText = nullptr;
    resolutionText = nullptr;
    showBlockCheck = nullptr;
    destinationText = nullptr;
    encodingChoice = nullptr;
    peBaseChoice = nullptr;
    orderChoice = nullptr;
    readingCheck = nullptr;
    baudRateChoice = nullptr;
    dataBitsChoice = nullptr;
    parityChoice = nullptr;
    stopBitsChoice = nullptr;
    flowControlChoice = nullptr;
}

bool CPlotSetDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // The font is set first so that every control built below takes it over.
    SetFont(uiContext.GetInterfaceFont());
    Init();
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxASCII_STR(wxDialogNameStr))) return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    SetIcon(LoadProgramIcon());
    FillControls();
    return true;
}

void CPlotSetDlg::CreateControls()
{
    constexpr int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_STATIC, text); };
    // Each box is as wide as its designed width or as the longest value it is meant to show
    // (a factor with six decimals, tens of metres in millimetres), whichever is wider.
    auto text = [this](wxWindowID id, const char* value, int width, const wxString& longest) {
        auto* box = new wxTextCtrl(this, id, wxASCII_STR(value), wxDefaultPosition, wxSize(width, -1));
        FitTextBox(box, width, longest);
        return box;
    };
    const wxString longestFactor = wxString::FromCDouble(88.888888, 6);
    const wxString longestBlock = wxString::FromCDouble(88888.88, 2);
    auto line = [this](long style) {
        return new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, style);
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    top->Add(columns, 0, wxGROW | wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    columns->Add(left, 0, wxGROW | wxALL, 5);

    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(portRow, 0, wxGROW | wxALL, 5);
    portKindBox = new wxRadioBox(this, ID_PORT_KIND, _("Communication port"), wxDefaultPosition, wxDefaultSize,
                                 Translated({wxTRANSLATE("&Serial"), wxTRANSLATE("&Parallel")}), 1, wxRA_SPECIFY_ROWS);
    portKindBox->SetSelection(kSerialEntry);
    portRow->Add(portKindBox, 0, flags, 5);
    portNumberSpin = new wxSpinCtrl(this, ID_PORT_NUMBER, wxASCII_STR("1"), wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 1, 25, 1);
    // 50 pixels, unless the toolkit's spin control needs more room for its text and arrows (a
    // narrower one loses its arrows and upsets GTK's layout).
    portNumberSpin->SetInitialSize(wxSize(std::max(50, portNumberSpin->GetBestSize().x), -1));
    portRow->Add(portNumberSpin, 0, flags, 5);

    // Where the chosen port goes: a serial device, a USB printer, a network plotter.
    auto* destinationRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(destinationRow, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    destinationRow->Add(label(_("Goes to:")), 0, flags, 5);
    destinationText = new wxStaticText(this, ID_DESTINATION, wxEmptyString);
    destinationRow->Add(destinationText, 1, flags, 5);
    destinationRow->Add(new wxButton(this, ID_CHANGE_DESTINATION, _("C&hange...")), 0, flags, 5);
    destinationRow->Add(new wxButton(this, ID_TEST_PLOTTER, _("&Test")), 0, flags, 5);

    languageBox = new wxRadioBox(this, ID_LANGUAGE, _("Plotter language"), wxDefaultPosition, wxDefaultSize,
                                 Translated(kLanguageEntries), 1, wxRA_SPECIFY_ROWS);
    languageBox->SetSelection(LanguageEntry(PlotterSettings().plotterLanguage));
    left->Add(languageBox, 0, wxGROW | wxALL, 5);

    // HP-GL points may go in fewer bytes, for plotters on slow lines.
    auto* encodingRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(encodingRow, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    encodingRow->Add(label(_("Output encoding")), 0, flags, 5);
    encodingChoice =
        new wxChoice(this, ID_ENCODING, wxDefaultPosition, wxDefaultSize,
                     Translated({wxTRANSLATE("Classic"), wxTRANSLATE("Compact"), wxTRANSLATE("HP-GL/2 encoded")}));
    encodingChoice->SetSelection(0);
    encodingRow->Add(encodingChoice, 1, flags, 5);
    peBaseChoice = new wxChoice(this, ID_PE_BASE, wxDefaultPosition, wxDefaultSize,
                                Translated({wxTRANSLATE("8-bit line"), wxTRANSLATE("7-bit line")}));
    peBaseChoice->SetSelection(0);
    encodingRow->Add(peBaseChoice, 0, flags, 5);
    auto* encodingHelp = label(_("Classic sends one command a point. Compact sends relative lists, about a third "
                                 "of the bytes; every HP-GL plotter and cutter takes them. HP-GL/2 encoded sends "
                                 "a sixth of the bytes, for HP-GL/2 plotters only."));
    encodingHelp->SetLabel(WrapToWidth(encodingHelp, encodingHelp->GetLabel(), FromDIP(360)));
    left->Add(encodingHelp, 0, wxGROW | wxALL, 5);

    // Each block's lines may go in the order that leaves the pen least to travel lifted.
    auto* orderRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(orderRow, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    orderRow->Add(label(_("Line order")), 0, flags, 5);
    orderChoice = new wxChoice(this, ID_ORDER, wxDefaultPosition, wxDefaultSize,
                               Translated({wxTRANSLATE("As drawn"), wxTRANSLATE("Shortest travel")}));
    orderChoice->SetSelection(0);
    orderRow->Add(orderChoice, 1, flags, 5);

    left->Add(label(_("Compensating factor:")), 0, wxALIGN_LEFT | wxALL, 5);
    auto* factorRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(factorRow, 0, wxGROW | wxALL, 5);
    factorRow->Add(label(_("Horz")), 0, flags, 5);
    horzText = text(ID_HORZ_FACTOR, "1", 40, longestFactor);
    factorRow->Add(horzText, 0, flags, 5);
    factorRow->Add(new wxBitmapButton(this, ID_HORZ_CALCULATOR, LoadButtonImage(wxASCII_STR("XPM/Calc.xpm"))), 0, flags,
                   5);
    factorRow->Add(label(_("Vert")), 0, flags, 5);
    vertText = text(ID_VERT_FACTOR, "1", 40, longestFactor);
    factorRow->Add(vertText, 0, flags, 5);
    factorRow->Add(new wxBitmapButton(this, ID_VERT_CALCULATOR, LoadButtonImage(wxASCII_STR("XPM/Calc.xpm"))), 0, flags,
                   5);

    left->Add(line(wxLI_HORIZONTAL), 0, wxGROW | wxALL, 5);
    left->Add(label(_("Print block")), 0, wxALIGN_LEFT | wxALL, 5);
    auto* blockRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(blockRow, 0, wxGROW | wxALL, 5);
    blockRow->Add(label(_("Width")), 0, flags, 5);
    widthText = text(ID_BLOCK_WIDTH, "1600", 40, longestBlock);
    blockRow->Add(widthText, 0, flags, 5);
    blockRow->Add(label(_("MM")), 0, flags, 5);
    blockRow->Add(label(_("Length")), 0, flags, 5);
    lengthText = text(ID_BLOCK_LENGTH, "400", 40, longestBlock);
    blockRow->Add(lengthText, 0, flags, 5);
    blockRow->Add(label(_("MM")), 0, flags, 5);

    left->Add(line(wxLI_HORIZONTAL), 0, wxGROW | wxALL, 5);
    left->Add(label(_("Resolution:")), 0, wxALIGN_LEFT | wxALL, 5);
    auto* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(resolutionRow, 0, wxGROW | wxALL, 5);
    resolutionText = text(ID_RESOLUTION, "1000", 60, wxASCII_STR("88888"));
    resolutionRow->Add(resolutionText, 0, flags, 5);
    resolutionRow->Add(label(_("DPI")), 0, flags, 5);
    resolutionRow->Add(5, 5, 0, flags, 5);
    showBlockCheck = new wxCheckBox(this, ID_SHOW_BLOCK, _("Show block"));
    showBlockCheck->SetValue(false);
    resolutionRow->Add(showBlockCheck, 0, flags, 5);

    columns->Add(line(wxLI_VERTICAL), 0, wxGROW | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(right, 1, wxGROW | wxALL, 5);
    right->Add(label(_("Serial port setting:")), 0, wxALIGN_LEFT | wxALL, 5);
    auto addChoice = [&](const wxString& name, wxWindowID id, const wxArrayString& entries, int entry) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        right->Add(row, 0, wxGROW | wxALL, 5);
        row->Add(label(name), 0, flags, 5);
        auto* choice = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, entries);
        choice->SetSelection(entry);
        row->Add(choice, 1, flags, 5);
        return choice;
    };
    baudRateChoice =
        addChoice(_("Baud Rate"), ID_BAUD_RATE,
                  Translated({wxTRANSLATE("600"), wxTRANSLATE("1200"), wxTRANSLATE("1800"), wxTRANSLATE("2400"),
                              wxTRANSLATE("4800"), wxTRANSLATE("7200"), wxTRANSLATE("9600"), wxTRANSLATE("14400"),
                              wxTRANSLATE("19200"), wxTRANSLATE("38400"), wxTRANSLATE("57600"), wxTRANSLATE("115200"),
                              wxTRANSLATE("128000")}),
                  kDefaultBaudEntry);
    dataBitsChoice = addChoice(
        _("Data Bits"), ID_DATA_BITS,
        Translated({wxTRANSLATE("4"), wxTRANSLATE("5"), wxTRANSLATE("6"), wxTRANSLATE("7"), wxTRANSLATE("8")}),
        kDefaultDataBitsEntry);
    parityChoice = addChoice(_("Parity   "), ID_PARITY,
                             Translated({wxTRANSLATE("EvenParity"), wxTRANSLATE("OddParity"), wxTRANSLATE("NoParity"),
                                         wxTRANSLATE("MarkParity"), wxTRANSLATE("SpaceParity")}),
                             kDefaultParityEntry);
    stopBitsChoice = addChoice(
        _("Stop Bits"), ID_STOP_BITS,
        Translated({wxTRANSLATE("OneStopBit"), wxTRANSLATE("OnePointFiveStopBits"), wxTRANSLATE("TwoStopBits")}),
        kDefaultStopBitsEntry);
    flowControlChoice = addChoice(
        _("Flow control"), ID_FLOW_CONTROL,
        Translated({wxTRANSLATE("NoFlowControl"), wxTRANSLATE("CtsRtsFlowControl"), wxTRANSLATE("CtsDtrFlowControl"),
                    wxTRANSLATE("DsrRtsFlowControl"), wxTRANSLATE("DsrDtrFlowControl"),
                    wxTRANSLATE("XonXoffFlowControl"), wxTRANSLATE("Buffer query (ESC.B)"), wxTRANSLATE("ENQ/ACK")}),
        kDefaultFlowEntry);

    // How drawings are read: the classic reading, or also what other CAD programs write.
    top->Add(line(wxLI_HORIZONTAL), 0, wxGROW | wxALL, 5);
    readingCheck =
        new wxCheckBox(this, ID_READING, _("Read drawings from other CAD programs (extended HP-GL/2 and DXF)"));
    top->Add(readingCheck, 0, wxALIGN_LEFT | wxALL, 5);

    top->Add(line(wxLI_HORIZONTAL), 0, wxGROW | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxGROW | wxALL, 5);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, flags, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, flags, 5);
}

void CPlotSetDlg::FillControls()
{
    const PlotterSettings& s = uiContext.GetSettings();
    portKindBox->SetSelection(s.useSerialPort ? kSerialEntry : kParallelEntry);
    portNumberSpin->SetValue(s.portNumber);
    languageBox->SetSelection(LanguageEntry(s.plotterLanguage));
    // Numbers are shown with a '.' whatever the language, as the parser reads them.
    horzText->SetValue(wxString::FromCDouble(s.horzCompensation, 6));
    vertText->SetValue(wxString::FromCDouble(s.vertCompensation, 6));
    widthText->SetValue(wxString::FromCDouble(s.blockWidth * 1000.0f, 2));
    lengthText->SetValue(wxString::FromCDouble(s.blockLength * 1000.0f, 2));
    resolutionText->SetValue(wxString::Format("%d", s.resolution));
    showBlockCheck->SetValue(s.showBlock);
    SelectNumber(baudRateChoice, s.baudRate, kDefaultBaudEntry);
    SelectNumber(dataBitsChoice, s.dataBits, kDefaultDataBitsEntry);
    SelectPosition(parityChoice, s.parity);
    SelectPosition(stopBitsChoice, s.stopBits);
    // Only the line modes are positions of the record; the handshakes come from the store.
    if (s.flowControl >= 0 && s.flowControl < kBufferQueryEntry) flowControlChoice->SetSelection(s.flowControl);
    const vellum::StationRecord& station = uiContext.Station();
    switch (station.handshake) {
    case vellum::BufferHandshake::kBufferQuery: flowControlChoice->SetSelection(kBufferQueryEntry); break;
    case vellum::BufferHandshake::kEnqAck: flowControlChoice->SetSelection(kEnqAckEntry); break;
    case vellum::BufferHandshake::kNone: break;
    }
    encodingChoice->SetSelection(static_cast<int>(station.encoding.encoding));
    peBaseChoice->SetSelection(station.encoding.peBase == 32 ? 1 : 0);
    orderChoice->SetSelection(static_cast<int>(station.order));
    readingCheck->SetValue(station.reading == Reading::Extended);
    ShowDestination();

    // A stored value longer than the boxes were made for still shows whole.
    bool widened = false;
    for (wxTextCtrl* box : {horzText, vertText, widthText, lengthText, resolutionText}) {
        const int width = box->GetMinSize().x;
        FitTextBox(box, width, box->GetValue());
        widened = widened || box->GetMinSize().x != width;
    }
    if (widened) GetSizer()->SetSizeHints(this);
}

bool CPlotSetDlg::SerialChosen() const { return portKindBox->GetSelection() == kSerialEntry; }

std::vector<vellum::SettingsCorrection> CPlotSetDlg::StoreSettings()
{
    PlotterSettings& s = uiContext.GetSettings();
    s.useSerialPort = SerialChosen();
    s.portNumber = portNumberSpin->GetValue();
    s.plotterLanguage = StoredLanguage(languageBox->GetSelection());
    s.horzCompensation = ParseLenientFloat(horzText->GetValue());
    s.vertCompensation = ParseLenientFloat(vertText->GetValue());
    s.blockWidth = ParseLenientFloat(widthText->GetValue()) * 0.001f;
    s.resolution = ParseLenientInt(resolutionText->GetValue());
    s.blockLength = ParseLenientFloat(lengthText->GetValue()) * 0.001f;
    s.showBlock = showBlockCheck->GetValue();
    // With the parallel port the serial line keeps its settings, whatever the lists show.
    if (s.useSerialPort) {
        s.baudRate = ParseLenientInt(baudRateChoice->GetStringSelection());
        s.dataBits = ParseLenientInt(dataBitsChoice->GetStringSelection());
        s.parity = parityChoice->GetSelection();
        s.stopBits = stopBitsChoice->GetSelection();
    }
    // The texts are taken as leniently as ever; what they give that makes no sense (a factor of 0,
    // a resolution of 0) goes back to its default before it is kept anywhere.
    const std::vector<vellum::SettingsCorrection> corrections = vellum::CorrectSettings(s);
    vellum::StationRecord& station = uiContext.Station();
    if (s.useSerialPort) {
        // A handshake leaves the record's flow control as it was.
        const int flow = flowControlChoice->GetSelection();
        if (flow < kBufferQueryEntry) s.flowControl = flow;
        station.handshake = HandshakeAsSet();
    }
    for (const auto& [port, destination] : changedDestinations) station.serialDestinations[port] = destination;
    station.encoding.encoding = static_cast<vellum::OutputEncoding>(encodingChoice->GetSelection());
    station.encoding.peBase = peBaseChoice->GetSelection() == 1 ? 32 : 64;
    station.order = static_cast<vellum::TravelOrder>(orderChoice->GetSelection());
    station.reading = readingCheck->GetValue() ? Reading::Extended : Reading::Classic;
    // Stored at once, not only at exit: vellum-plot counts with it, and a crash keeps a fresh
    // calibration.
    uiContext.SaveStation();
    return corrections;
}

std::string CPlotSetDlg::SerialDestination(int port) const
{
    const auto changed = changedDestinations.find(port);
    if (changed != changedDestinations.end()) return changed->second;
    return uiContext.Station().SerialDevice(port);
}

std::string CPlotSetDlg::ChosenDestination() const
{
    const int port = portNumberSpin->GetValue();
    return SerialChosen() ? SerialDestination(port) : vellum::ParallelDevice(port);
}

void CPlotSetDlg::ShowDestination()
{
    destinationText->SetLabelText(wxString::FromUTF8(ChosenDestination()));
    const std::string where = SerialDestination(portNumberSpin->GetValue());
    vellum::Destination destination;
    std::string error;
    serialPortIsLine = vellum::Destination::Parse(where, destination, error) &&
                       destination.kind == vellum::Destination::kDevice && !vellum::IsPlainDevice(where);
    Layout();
}

void CPlotSetDlg::OnPortChanged(wxCommandEvent&) { ShowDestination(); }

void CPlotSetDlg::OnPortNumberChanged(wxSpinEvent&) { ShowDestination(); }

void CPlotSetDlg::OnChangeDestination(wxCommandEvent&)
{
    const int port = portNumberSpin->GetValue();
    // The prompt is built in the dialog's font and its text wrapped to fit a 1024 pixel screen.
    const wxString message =
        WrapToWidth(this,
                    wxString::Format(_("Where serial port %d goes: a device such as /dev/ttyUSB0 or "
                                       "/dev/usb/lp0, or a network plotter as HOST:PORT (port 9100 "
                                       "when left out). Leave it empty for %s."),
                                     port, vellum::DefaultSerialDevice(port)),
                    FromDIP(420));
    wxString answer = wxString::FromUTF8(ChosenDestination());
    std::string text;
    for (;;) {
        wxTextEntryDialog ask;
        ask.SetFont(GetFont());
        ask.Create(this, message, _("Plotter setting"), answer);
        if (ask.ShowModal() != wxID_OK) return;
        answer = ask.GetValue();
        text = std::string(wxString(answer).Trim().Trim(false).utf8_str());
        vellum::Destination destination;
        std::string error;
        if (!text.empty() && !vellum::Destination::Parse(text, destination, error)) {
            wxMessageBox(wxString::FromUTF8(error), _("Information"), wxOK | wxICON_ERROR, this);
            return;
        }
        if (text.empty() || destination.kind != vellum::Destination::kNetwork) break;
        // A host that cannot be found is said now, not at the next plot; the plotter may not be
        // on the network yet, so the operator may keep it.
        std::string failure;
        {
            wxBusyCursor busy;
            failure = vellum::HostLookupFailure(destination.host);
        }
        if (failure.empty()) break;
        const wxString question =
            wxString::Format(_("The host %s cannot be found: %s\n\nKeep it as the destination anyway?"),
                             wxString::FromUTF8(destination.host), wxString(failure.c_str(), wxConvWhateverWorks));
        if (wxMessageBox(question, _("Plotter setting"), wxYES_NO | wxICON_WARNING, this) == wxYES) break;
    }
    changedDestinations[port] = text.empty() ? vellum::DefaultSerialDevice(port) : text;
    ShowDestination();
}

PlotterSettings CPlotSetDlg::PlotterAsSet() const
{
    PlotterSettings s = uiContext.GetSettings();
    s.useSerialPort = SerialChosen();
    s.portNumber = portNumberSpin->GetValue();
    s.plotterLanguage = StoredLanguage(languageBox->GetSelection());
    s.resolution = ParseLenientInt(resolutionText->GetValue());
    s.baudRate = ParseLenientInt(baudRateChoice->GetStringSelection());
    s.dataBits = ParseLenientInt(dataBitsChoice->GetStringSelection());
    s.parity = parityChoice->GetSelection();
    s.stopBits = stopBitsChoice->GetSelection();
    const int flow = flowControlChoice->GetSelection();
    if (flow < kBufferQueryEntry) s.flowControl = flow;
    return s;
}

vellum::BufferHandshake CPlotSetDlg::HandshakeAsSet() const
{
    const int flow = flowControlChoice->GetSelection();
    return flow == kBufferQueryEntry ? vellum::BufferHandshake::kBufferQuery
           : flow == kEnqAckEntry    ? vellum::BufferHandshake::kEnqAck
                                     : vellum::BufferHandshake::kNone;
}

void CPlotSetDlg::OnTestPlotter(wxCommandEvent&)
{
    // The line as it is set here, which need not be stored yet.
    const PlotterSettings s = PlotterAsSet();
    const std::string where = SerialDestination(s.portNumber);
    vellum::PlotterChannels channels;
    channels.deviceForPort = [where](int) { return where; };
    vellum::PlotterIdentity identity;
    vellum::ChannelFailure failure;
    bool asked = false;
    {
        wxBusyCursor busy; // a few short questions, two seconds at the most
        asked = vellum::IdentifyPlotter(s, channels, identity, failure);
    }
    wxMessageBox(IdentifyMessage(where, asked, identity, failure), _("Plotter setting"), wxOK | wxICON_INFORMATION,
                 this);
}

void CPlotSetDlg::OnUpdateDestinationButton(wxUpdateUIEvent& event) { event.Enable(SerialChosen()); }

void CPlotSetDlg::OnUpdateEncoding(wxUpdateUIEvent& event)
{
    // The encodings are for the languages that take them; the base matters only for the HP-GL/2 one.
    const vellum::PlotterDialect& dialect = vellum::kPlotterDialects[languageBox->GetSelection()];
    const auto pe = vellum::OutputEncoding::kPolylineEncoded;
    if (event.GetId() == ID_ENCODING)
        event.Enable(dialect.encodings != vellum::EncodingBit(vellum::OutputEncoding::kClassic));
    else
        event.Enable(dialect.Takes(pe) && encodingChoice->GetSelection() == static_cast<int>(pe));
}

void CPlotSetDlg::RunCalculator(wxTextCtrl* factorText)
{
    CCalcuDlg calculator(uiContext.GetInterfaceFont());
    // The frame is plotted to the plotter as set here; its side along the paper is measured for
    // the horizontal factor, the one across for the vertical.
    calculator.OfferCalibrationPlot([this, along = factorText == horzText](wxWindow* parent, double& designMm) {
        vellum::PlotterChannels channels;
        channels.deviceForPort = [this](int port) { return SerialDestination(port); };
        channels.yieldEvents = [] { wxYieldIfNeeded(); };
        if (!RunCalibrationPlot(PlotterAsSet(), HandshakeAsSet(), channels, uiContext.GetInterfaceFont(), parent,
                                calibrationFrame))
            return false;
        designMm = along ? calibrationFrame.alongMm : calibrationFrame.acrossMm;
        return true;
    });
    calculator.Create(this, CCalcuDlg::ID_CCALCUDLG, _("CCalcuDlg"), wxDefaultPosition, wxSize(400, 300),
                      CCalcuDlg::DEFAULT_STYLE);
    if (calculator.ShowModal() == wxID_OK) factorText->SetValue(wxString::FromCDouble(calculator.GetScaleFactor(), 6));
}

void CPlotSetDlg::OnOk(wxCommandEvent& event)
{
    // The operator is told which settings went back to their defaults.
    const std::vector<vellum::SettingsCorrection> corrections = StoreSettings();
    if (!corrections.empty())
        wxMessageBox(vellum::SettingsCorrectedMessage(corrections), _("Information"), wxOK | wxICON_INFORMATION, this);
    // The toolkit's own OK processing closes the dialog.
    event.Skip();
}

void CPlotSetDlg::OnHorzCalculator(wxCommandEvent&) { RunCalculator(horzText); }

void CPlotSetDlg::OnVertCalculator(wxCommandEvent&) { RunCalculator(vertText); }

void CPlotSetDlg::OnUpdateSerialChoice(wxUpdateUIEvent& event)
{
    // Line settings and flow control mean nothing to a network plotter or a USB printer.
    event.Enable(SerialChosen() && serialPortIsLine);
}
