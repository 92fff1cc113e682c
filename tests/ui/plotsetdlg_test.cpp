#include "ui/plotsetdlg.h"

#include "output/host_lookup.h"
#include "store/user_store.h"
#include "support/answer_message.h"
#include "support/expect_modal.h"
#include "support/scratch_dir.h"
#include "support/shown_label.h"
#include "support/test_ui_context.h"
#include "support/ui_wait.h"
#include "support/virtual_plotter.h"
#include "ui/calcudlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using vellum::FormatSettings;

namespace {

using Ids = CPlotSetDlg;

// A record with every field away from its default, the serial port chosen.
PlotterSettings ExampleRecord()
{
    PlotterSettings s;
    ParseSettings("1\n2\n2\n0.998\n1.002\n1.6\n19200\n7\n0\n2\n5\n1016\n0.5\n0\n", s);
    return s;
}

template <class Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& testCase)
{
    return testCase.param.name;
}

class CPlotSetDlgTest : public ::testing::Test {
public:
    // Used by the cases of the tables below as well.
    void Type(int id, const char* text) { Control<wxTextCtrl>(id)->SetValue(wxString::FromUTF8(text)); }
    // Entries are named by their untranslated text, whatever the interface language.
    void Choose(int id, const char* entry) { Control<wxChoice>(id)->SetStringSelection(wxGetTranslation(entry)); }

protected:
    PlotterSettings& Settings() { return context.settings; }

    void Open(const PlotterSettings& record)
    {
        Settings() = record;
        dlg = std::make_unique<CPlotSetDlg>(context);
        ASSERT_TRUE(dlg->Create(nullptr));
        dlg->Show();
        FlushEvents();
    }

    template <class T>
    T* Control(int id) const
    {
        return dynamic_cast<T*>(dlg->FindWindow(id));
    }
    wxString Text(int id) const { return Control<wxTextCtrl>(id)->GetValue(); }
    wxString Chosen(int id) const { return Control<wxChoice>(id)->GetStringSelection(); }
    void Click(int id)
    {
        wxWindow* button = dlg->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    bool Enabled(int id) const
    {
        dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return dlg->FindWindow(id)->IsEnabled();
    }

    TestUiContext context;
    std::unique_ptr<CPlotSetDlg> dlg;
};

constexpr int kSerialChoices[] = {Ids::ID_BAUD_RATE, Ids::ID_DATA_BITS, Ids::ID_PARITY, Ids::ID_STOP_BITS,
                                  Ids::ID_FLOW_CONTROL};

TEST_F(CPlotSetDlgTest, ShowsEveryFieldOfRecord)
{
    PlotterSettings record = ExampleRecord();
    record.useSerialPort = false;
    Open(record);

    EXPECT_EQ(dlg->GetId(), 10122);
    EXPECT_EQ(Control<wxRadioBox>(Ids::ID_PORT_KIND)->GetSelection(), 1);
    EXPECT_EQ(Control<wxSpinCtrl>(Ids::ID_PORT_NUMBER)->GetValue(), 2);
    EXPECT_EQ(Control<wxRadioBox>(Ids::ID_LANGUAGE)->GetSelection(), 1);
    EXPECT_EQ(Text(Ids::ID_HORZ_FACTOR), "0.998000");
    EXPECT_EQ(Text(Ids::ID_VERT_FACTOR), "1.002000");
    EXPECT_EQ(Text(Ids::ID_BLOCK_WIDTH), "1600.00");
    EXPECT_EQ(Text(Ids::ID_BLOCK_LENGTH), "500.00");
    EXPECT_EQ(Text(Ids::ID_RESOLUTION), "1016");
    EXPECT_FALSE(Control<wxCheckBox>(Ids::ID_SHOW_BLOCK)->GetValue());
    EXPECT_EQ(Chosen(Ids::ID_BAUD_RATE), _("19200"));
    EXPECT_EQ(Chosen(Ids::ID_DATA_BITS), _("7"));
    EXPECT_EQ(Chosen(Ids::ID_PARITY), _("EvenParity"));
    EXPECT_EQ(Chosen(Ids::ID_STOP_BITS), _("TwoStopBits"));
    EXPECT_EQ(Chosen(Ids::ID_FLOW_CONTROL), _("XonXoffFlowControl"));
    EXPECT_NE(dlg->FindWindow(Ids::ID_HORZ_CALCULATOR), nullptr);
    EXPECT_NE(dlg->FindWindow(Ids::ID_VERT_CALCULATOR), nullptr);
}

struct FallbackCase {
    const char* name;
    std::function<void(PlotterSettings&)> change;
    int id;
    const char* shown;
};

void PrintTo(const FallbackCase& testCase, std::ostream* os) { *os << testCase.name; }

class CPlotSetDlgFallback : public CPlotSetDlgTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(CPlotSetDlgFallback, ShowsListEntry)
{
    PlotterSettings record;
    GetParam().change(record);
    Open(record);
    const wxWindow* control = dlg->FindWindow(GetParam().id);
    // Radio box entries may come back without their mnemonic.
    const wxString shown = GetParam().id == Ids::ID_LANGUAGE
                               ? dynamic_cast<const wxRadioBox*>(control)->GetStringSelection()
                               : dynamic_cast<const wxChoice*>(control)->GetStringSelection();
    EXPECT_EQ(wxStripMenuCodes(shown), wxStripMenuCodes(wxGetTranslation(GetParam().shown)));
}

INSTANTIATE_TEST_SUITE_P(
    Records, CPlotSetDlgFallback,
    ::testing::Values(
        FallbackCase{"Baud300", [](PlotterSettings& s) { s.baudRate = 300; }, Ids::ID_BAUD_RATE, "9600"},
        FallbackCase{"DataBits9", [](PlotterSettings& s) { s.dataBits = 9; }, Ids::ID_DATA_BITS, "8"},
        FallbackCase{"Language0", [](PlotterSettings& s) { s.plotterLanguage = 0; }, Ids::ID_LANGUAGE, "&DMPL"},
        FallbackCase{"Language3", [](PlotterSettings& s) { s.plotterLanguage = 3; }, Ids::ID_LANGUAGE, "&DMPL"},
        FallbackCase{"Language1", [](PlotterSettings& s) { s.plotterLanguage = 1; }, Ids::ID_LANGUAGE, "&HP/GL2"},
        // A position outside a list (from a hand-edited store) keeps the list's built entry.
        FallbackCase{"Parity7", [](PlotterSettings& s) { s.parity = 7; }, Ids::ID_PARITY, "NoParity"},
        FallbackCase{"StopBitsNegative", [](PlotterSettings& s) { s.stopBits = -1; }, Ids::ID_STOP_BITS, "OneStopBit"},
        FallbackCase{"Flow6", [](PlotterSettings& s) { s.flowControl = 6; }, Ids::ID_FLOW_CONTROL,
                     "CtsRtsFlowControl"}),
    NameOf<FallbackCase>);

TEST_F(CPlotSetDlgTest, SerialChoicesFollowPortKind)
{
    PlotterSettings record;
    record.useSerialPort = false;
    Open(record);
    for (int id : kSerialChoices) EXPECT_FALSE(Enabled(id)) << id;

    Control<wxRadioBox>(Ids::ID_PORT_KIND)->SetSelection(0);
    for (int id : kSerialChoices) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(Ids::ID_PORT_NUMBER));
}

TEST_F(CPlotSetDlgTest, OkStoresWhatItShowed)
{
    Open(ExampleRecord());
    Click(wxID_OK);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(FormatSettings(Settings()), FormatSettings(ExampleRecord()));
    EXPECT_EQ(Settings().blockWidth, 1.6f);
    EXPECT_EQ(Settings().blockLength, 0.5f);
}

struct StoreCase {
    const char* name;
    std::function<void(PlotterSettings&)> record;
    std::function<void(CPlotSetDlgTest&)> edit;
    std::function<void(PlotterSettings&)> expected; // applied to the record opened with
};

void PrintTo(const StoreCase& testCase, std::ostream* os) { *os << testCase.name; }

class CPlotSetDlgStore : public CPlotSetDlgTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(CPlotSetDlgStore, OkStoresParsedControls)
{
    PlotterSettings record;
    GetParam().record(record);
    Open(record);
    GetParam().edit(*this);
    Click(wxID_OK);

    PlotterSettings expected = record;
    GetParam().expected(expected);
    EXPECT_EQ(FormatSettings(Settings()), FormatSettings(expected));
}

void NoChange(PlotterSettings&) {}
void NoEdit(CPlotSetDlgTest&) {}

INSTANTIATE_TEST_SUITE_P(
    Edits, CPlotSetDlgStore,
    ::testing::Values(StoreCase{"Baud300StoredAs9600", [](PlotterSettings& s) { s.baudRate = 300; }, NoEdit,
                                [](PlotterSettings& s) { s.baudRate = 9600; }},
                      StoreCase{"WidthInMillimetres", NoChange,
                                [](CPlotSetDlgTest& test) { test.Type(Ids::ID_BLOCK_WIDTH, "1250"); },
                                [](PlotterSettings& s) { s.blockWidth = 1.25f; }},
                      StoreCase{"NumberBeforeLetters", NoChange,
                                [](CPlotSetDlgTest& test) { test.Type(Ids::ID_VERT_FACTOR, "1.5mm"); },
                                [](PlotterSettings& s) { s.vertCompensation = 1.5f; }},
                      StoreCase{"ResolutionPrefix", NoChange,
                                [](CPlotSetDlgTest& test) { test.Type(Ids::ID_RESOLUTION, " 1016dpi"); },
                                [](PlotterSettings& s) { s.resolution = 1016; }},
                      StoreCase{"Language3StoredAs2", [](PlotterSettings& s) { s.plotterLanguage = 3; }, NoEdit,
                                [](PlotterSettings& s) { s.plotterLanguage = 2; }},
                      StoreCase{"Language0StoredAs2", [](PlotterSettings& s) { s.plotterLanguage = 0; }, NoEdit,
                                [](PlotterSettings& s) { s.plotterLanguage = 2; }},
                      StoreCase{"ParallelKeepsSerialLine", [](PlotterSettings& s) { s.useSerialPort = false; },
                                [](CPlotSetDlgTest& test) {
                                    test.Choose(Ids::ID_BAUD_RATE, "115200");
                                    test.Choose(Ids::ID_PARITY, "OddParity");
                                },
                                NoChange},
                      StoreCase{"SerialStoresLine", NoChange,
                                [](CPlotSetDlgTest& test) {
                                    test.Choose(Ids::ID_BAUD_RATE, "115200");
                                    test.Choose(Ids::ID_DATA_BITS, "7");
                                    test.Choose(Ids::ID_PARITY, "OddParity");
                                    test.Choose(Ids::ID_STOP_BITS, "OnePointFiveStopBits");
                                    test.Choose(Ids::ID_FLOW_CONTROL, "XonXoffFlowControl");
                                },
                                [](PlotterSettings& s) {
                                    s.baudRate = 115200;
                                    s.dataBits = 7;
                                    s.parity = 1;
                                    s.stopBits = 1;
                                    s.flowControl = 5;
                                }},
                      StoreCase{"OutOfListParityStoredAsShown", [](PlotterSettings& s) { s.parity = 7; }, NoEdit,
                                [](PlotterSettings& s) { s.parity = 2; }}),
    NameOf<StoreCase>);

struct NonsenseCase {
    const char* name;
    std::function<void(CPlotSetDlgTest&)> edit;
    std::vector<const char*> settings;               // named in the message, in this order
    std::function<void(PlotterSettings&)> defaulted; // applied to the record opened with
};

void PrintTo(const NonsenseCase& testCase, std::ostream* os) { *os << testCase.name; }

class CPlotSetDlgNonsense : public CPlotSetDlgTest, public ::testing::WithParamInterface<NonsenseCase> {};

// The texts are parsed as leniently as ever; a result that makes no sense is stored as its
// default, and one message names each such setting.
TEST_P(CPlotSetDlgNonsense, OkStoresDefaultAndNamesTheSettingOnce)
{
    Open(ExampleRecord());
    GetParam().edit(*this);
    wxString text, caption;
    wxTEST_DIALOG(Click(wxID_OK), AnswerMessage(text, caption));
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(caption, _("Information"));
    size_t at = 0;
    for (const char* setting : GetParam().settings) {
        const size_t found = text.find(wxGetTranslation(setting), at);
        ASSERT_NE(found, wxString::npos) << setting << " in " << text.utf8_string();
        at = found;
    }

    PlotterSettings expected = ExampleRecord();
    GetParam().defaulted(expected);
    EXPECT_EQ(FormatSettings(Settings()), FormatSettings(expected));
    // The store never sees the value that made no sense.
    EXPECT_EQ(wxConfigBase::Get()->Read("/Plotter", "missing"), FormatSettings(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CPlotSetDlgNonsense,
    ::testing::Values(NonsenseCase{"LettersParsedAsZero",
                                   [](CPlotSetDlgTest& test) { test.Type(Ids::ID_HORZ_FACTOR, "abc"); },
                                   {"Horizontal compensating factor"},
                                   [](PlotterSettings& s) { s.horzCompensation = 1.0f; }},
                      NonsenseCase{"NegativeFactor",
                                   [](CPlotSetDlgTest& test) { test.Type(Ids::ID_VERT_FACTOR, "-5"); },
                                   {"Vertical compensating factor"},
                                   [](PlotterSettings& s) { s.vertCompensation = 1.0f; }},
                      NonsenseCase{"ZeroLength",
                                   [](CPlotSetDlgTest& test) { test.Type(Ids::ID_BLOCK_LENGTH, "0"); },
                                   {"Print block length"},
                                   [](PlotterSettings& s) { s.blockLength = 0.4f; }},
                      NonsenseCase{"ZeroResolutionAndFactor",
                                   [](CPlotSetDlgTest& test) {
                                       test.Type(Ids::ID_RESOLUTION, "0dpi");
                                       test.Type(Ids::ID_HORZ_FACTOR, "0");
                                   },
                                   {"Horizontal compensating factor", "Resolution"},
                                   [](PlotterSettings& s) {
                                       s.horzCompensation = 1.0f;
                                       s.resolution = 1000;
                                   }}),
    NameOf<NonsenseCase>);

TEST_F(CPlotSetDlgTest, CancelLeavesRecord)
{
    Open(ExampleRecord());
    Type(Ids::ID_HORZ_FACTOR, "2");
    Type(Ids::ID_BLOCK_WIDTH, "900");
    Control<wxRadioBox>(Ids::ID_PORT_KIND)->SetSelection(1);
    Click(wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(FormatSettings(Settings()), FormatSettings(ExampleRecord()));
}

// Types the two sizes into the calculator the settings dialog opens and ends it with a button.
class CalculatorAnswer : public wxExpectModalBase<CCalcuDlg, CalculatorAnswer> {
public:
    CalculatorAnswer(const char* designSize, const char* realSize, int answer)
        : design(designSize), real(realSize), button(answer)
    {}

protected:
    int OnInvoked(CCalcuDlg* calculator) const override
    {
        EXPECT_EQ(calculator->GetId(), 10038);
        EXPECT_NE(calculator->GetParent(), nullptr);
        dynamic_cast<wxTextCtrl*>(calculator->FindWindow(CCalcuDlg::ID_DESIGN_SIZE))->SetValue(design);
        dynamic_cast<wxTextCtrl*>(calculator->FindWindow(CCalcuDlg::ID_REAL_SIZE))->SetValue(real);
        return button;
    }

private:
    const char* design;
    const char* real;
    int button;
};

TEST_F(CPlotSetDlgTest, CalculatorFillsItsFactorText)
{
    Open(PlotterSettings{});
    wxTEST_DIALOG(Click(Ids::ID_HORZ_CALCULATOR), CalculatorAnswer("1000", "998", wxID_OK));
    EXPECT_EQ(Text(Ids::ID_HORZ_FACTOR), "1.002004");
    EXPECT_EQ(Text(Ids::ID_VERT_FACTOR), "1.000000");

    wxTEST_DIALOG(Click(Ids::ID_VERT_CALCULATOR), CalculatorAnswer("1000", "1001", wxID_OK));
    EXPECT_EQ(Text(Ids::ID_VERT_FACTOR), "0.999001");
    EXPECT_EQ(Text(Ids::ID_HORZ_FACTOR), "1.002004");

    // The record itself waits for OK: cancelling the settings keeps the old factors.
    Click(wxID_CANCEL);
    EXPECT_EQ(Settings().horzCompensation, 1.0f);
    EXPECT_EQ(Settings().vertCompensation, 1.0f);
}

TEST_F(CPlotSetDlgTest, CancelledCalculatorLeavesText)
{
    Open(PlotterSettings{});
    wxTEST_DIALOG(Click(Ids::ID_HORZ_CALCULATOR), CalculatorAnswer("1000", "998", wxID_CANCEL));
    EXPECT_EQ(Text(Ids::ID_HORZ_FACTOR), "1.000000");
}

TEST_F(CPlotSetDlgTest, CalculatorFactorStoredOnOk)
{
    Open(PlotterSettings{});
    wxTEST_DIALOG(Click(Ids::ID_HORZ_CALCULATOR), CalculatorAnswer("1000", "998", wxID_OK));
    Click(wxID_OK);
    EXPECT_FLOAT_EQ(Settings().horzCompensation, 1.002004f);
}

} // namespace

namespace {

// Answers a text entry dialog with a text.
class AnswerText : public wxExpectModalBase<wxTextEntryDialog, AnswerText> {
public:
    explicit AnswerText(const wxString& answer) : text(answer) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(text);
        return wxID_OK;
    }

private:
    wxString text;
};

class CPlotSetDlgDestination : public CPlotSetDlgTest {
protected:
    void TearDown() override
    {
        wxConfigBase::Get()->DeleteGroup("/SerialPorts");
        vellum::WriteEncodingChoice(*wxConfigBase::Get(), vellum::EncodingChoice{});
        vellum::WriteStoredHandshake(*wxConfigBase::Get(), vellum::BufferHandshake::kNone);
        CPlotSetDlgTest::TearDown();
    }
    wxString Destination() const { return Control<wxStaticText>(Ids::ID_DESTINATION)->GetLabel(); }
};

} // namespace

// Beside the port number the dialog shows where the port goes; a network plotter or a plain
// device takes no line settings, and the change reaches the store only on OK.
TEST_F(CPlotSetDlgDestination, ShowsAndChangesWhereThePortGoes)
{
    wxConfigBase::Get()->Write("/SerialPorts/2", "/dev/ttyUSB0");
    context.station = vellum::LoadStationRecord(*wxConfigBase::Get()); // as the program loads it at start
    PlotterSettings record = ExampleRecord();
    record.portNumber = 1;
    Open(record);
    EXPECT_EQ(Destination(), "/dev/ttyS0");
    EXPECT_TRUE(Enabled(Ids::ID_FLOW_CONTROL));
    Control<wxSpinCtrl>(Ids::ID_PORT_NUMBER)->SetValue(2);
    wxSpinEvent spin(wxEVT_SPINCTRL, Ids::ID_PORT_NUMBER);
    dlg->GetEventHandler()->ProcessEvent(spin);
    EXPECT_EQ(Destination(), "/dev/ttyUSB0");

    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("192.168.1.40:9100"));
    EXPECT_EQ(Destination(), "192.168.1.40:9100");
    EXPECT_FALSE(Enabled(Ids::ID_FLOW_CONTROL));
    EXPECT_FALSE(Enabled(Ids::ID_BAUD_RATE));
    EXPECT_EQ(wxConfigBase::Get()->Read("/SerialPorts/2", ""), "/dev/ttyUSB0"); // not before OK

    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("/dev/null"));
    EXPECT_FALSE(Enabled(Ids::ID_FLOW_CONTROL)); // a device that is not a terminal

    // A form that names no plotter is refused with the reason, as an error, and nothing changes.
    long icon = 0;
    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("plotter:99999"),
                  InspectModal<wxMessageDialog>([&icon](wxMessageDialog* message) {
                      icon = message->GetMessageDialogStyle() & wxICON_MASK;
                      return wxID_OK;
                  }));
    EXPECT_EQ(icon, wxICON_ERROR);
    EXPECT_EQ(Destination(), "/dev/null");

    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("[::1]:9101"));
    Click(wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read("/SerialPorts/2", ""), "[::1]:9101");
    // The parallel port goes to its ppdev device and has no destination to change.
    Control<wxRadioBox>(Ids::ID_PORT_KIND)->SetSelection(1);
    wxCommandEvent kind(wxEVT_RADIOBOX, Ids::ID_PORT_KIND);
    dlg->GetEventHandler()->ProcessEvent(kind);
    EXPECT_EQ(Destination(), "/dev/parport1");
    EXPECT_FALSE(Enabled(Ids::ID_CHANGE_DESTINATION));
}

TEST_F(CPlotSetDlgDestination, OutputEncodingIsKeptBesideTheSettingsAndOnlyForHpgl)
{
    Open(ExampleRecord()); // DMPL
    EXPECT_FALSE(Enabled(Ids::ID_ENCODING));
    Control<wxRadioBox>(Ids::ID_LANGUAGE)->SetSelection(0);
    EXPECT_TRUE(Enabled(Ids::ID_ENCODING));
    EXPECT_FALSE(Enabled(Ids::ID_PE_BASE)); // only for the HP-GL/2 encoding
    Choose(Ids::ID_ENCODING, "HP-GL/2 encoded");
    EXPECT_TRUE(Enabled(Ids::ID_PE_BASE));
    Choose(Ids::ID_PE_BASE, "7-bit line");
    Click(wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Encoding", ""), "pe");
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/PeBase", 0), 32);
    // The fourteen-line settings text knows nothing of it.
    EXPECT_EQ(FormatSettings(Settings()).find("pe"), std::string::npos);
}

// A USB adapter's name under /dev/serial/by-id has underscores, which GTK took for mnemonics.
TEST_F(CPlotSetDlgDestination, DestinationIsShownExactly)
{
    const char* device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A&B-if00-port0";
    context.station.serialDestinations[1] = device;
    PlotterSettings record = ExampleRecord();
    record.portNumber = 1;
    Open(record);
    EXPECT_EQ(ShownLabel(Control<wxStaticText>(Ids::ID_DESTINATION)), device);
}

// A host name that does not resolve is said on OK with the resolver's reason; the operator may
// type it again or keep it, for a plotter not yet on the network.
TEST_F(CPlotSetDlgDestination, HostThatDoesNotResolveIsSaidAndMayBeKept)
{
    PlotterSettings record = ExampleRecord();
    record.portNumber = 1;
    Open(record);
    const std::string reason = vellum::HostLookupFailure("plotter.invalid");
    ASSERT_FALSE(reason.empty());
    wxString said, again;
    const auto askedAbout = [&said](int answer) {
        return InspectModal<wxMessageDialog>([&said, answer](wxMessageDialog* message) {
            said = message->GetMessage();
            return answer;
        });
    };
    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("plotter.invalid:9100"), askedAbout(wxID_NO),
                  InspectModal<wxTextEntryDialog>([&again](wxTextEntryDialog* prompt) {
                      again = prompt->GetValue();
                      prompt->SetValue("localhost:9100");
                      return wxID_OK;
                  }));
    EXPECT_NE(said.Find("plotter.invalid"), wxNOT_FOUND) << said;
    EXPECT_NE(said.Find(wxString(reason)), wxNOT_FOUND) << said;
    EXPECT_EQ(again, "plotter.invalid:9100"); // the prompt comes back with what was typed
    EXPECT_EQ(Destination(), "localhost:9100");

    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("plotter.invalid"), askedAbout(wxID_YES));
    EXPECT_EQ(Destination(), "plotter.invalid");
    // A host that resolves is taken without a question.
    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("127.0.0.1:9100"));
    EXPECT_EQ(Destination(), "127.0.0.1:9100");
}

// The fourteen-line settings reach the store on OK, not only at exit: vellum-plot counts with
// them at once, and a crash keeps a fresh calibration.
TEST_F(CPlotSetDlgTest, OkWritesTheSettingsToTheStoreAtOnce)
{
    Open(ExampleRecord());
    Type(Ids::ID_BLOCK_LENGTH, "800");
    Type(Ids::ID_RESOLUTION, "1016");
    Click(wxID_OK);
    const PlotterSettings stored = vellum::ReadStoredSettings(*wxConfigBase::Get());
    EXPECT_EQ(FormatSettings(stored), FormatSettings(Settings()));
    EXPECT_FLOAT_EQ(stored.blockLength, 0.8f);
    EXPECT_EQ(stored.resolution, 1016);
    // Put back rather than removed: wxFileConfig's entry removal leaves its line list broken for
    // the next write (valgrind: reads of the freed line in the next test's store writes).
    vellum::WriteStoredSettings(*wxConfigBase::Get(), PlotterSettings{});
}

// The plotter's buffer handshakes follow the six line modes in the list; they are kept beside the
// settings, whose flow control stays as it was, and shown again when the dialog opens.
TEST_F(CPlotSetDlgDestination, BufferHandshakeIsKeptBesideTheSettingsAndLeavesTheirFlowControl)
{
    PlotterSettings record = ExampleRecord();
    record.flowControl = 5;
    Open(record);
    Choose(Ids::ID_FLOW_CONTROL, "Buffer query (ESC.B)");
    Click(wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Handshake", ""), "buffer-query");
    EXPECT_EQ(Settings().flowControl, 5);

    Open(Settings());
    EXPECT_EQ(Chosen(Ids::ID_FLOW_CONTROL), wxGetTranslation("Buffer query (ESC.B)"));
    Choose(Ids::ID_FLOW_CONTROL, "ENQ/ACK");
    Click(wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Handshake", ""), "enq-ack");

    Open(Settings());
    EXPECT_EQ(Chosen(Ids::ID_FLOW_CONTROL), wxGetTranslation("ENQ/ACK"));
    Choose(Ids::ID_FLOW_CONTROL, "CtsRtsFlowControl");
    Click(wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read("/Handshake", ""), "none");
    EXPECT_EQ(Settings().flowControl, 1);
}

// "Test" asks the plotter on the chosen port's destination with the line as set in the dialog,
// and shows what answered, or that nothing did.
TEST_F(CPlotSetDlgDestination, TestShowsWhatThePlotterOnTheDestinationAnswered)
{
    ScratchDir scratch;
    VirtualPlotter plotter(scratch.Path(), {"--baud", "9600", "--buffer", "2048", "--no-xon", "--model", "7586B"});
    ASSERT_TRUE(plotter.Started());
    context.station.serialDestinations[1] = plotter.device;
    PlotterSettings record = ExampleRecord();
    record.portNumber = 1;
    Open(record);
    ASSERT_TRUE(Enabled(Ids::ID_TEST_PLOTTER));
    wxString text, caption;
    wxTEST_DIALOG(Click(Ids::ID_TEST_PLOTTER), AnswerMessage(text, caption));
    EXPECT_NE(text.find(wxString::Format(wxGetTranslation("Model: %s"), "7586B")), wxString::npos) << text;
    EXPECT_NE(text.find(wxString::Format(wxGetTranslation("Buffer: %s bytes"), "2048")), wxString::npos) << text;
    plotter.Stop();

    VirtualPlotter silent(scratch.Path(), {"--baud", "9600", "--answer-never"});
    ASSERT_TRUE(silent.Started());
    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText(wxString::FromUTF8(silent.device)));
    wxTEST_DIALOG(Click(Ids::ID_TEST_PLOTTER), AnswerMessage(text, caption));
    EXPECT_EQ(text, wxString::Format(wxGetTranslation("Nothing answered on %s. Is the plotter on and connected, and "
                                                      "are its baud rate, data bits and parity those set here?"),
                                     wxString::FromUTF8(silent.device)));
    // A network plotter carries no answers back: the button is off.
    wxTEST_DIALOG(Click(Ids::ID_CHANGE_DESTINATION), AnswerText("192.168.1.40:9100"));
    EXPECT_FALSE(Enabled(Ids::ID_TEST_PLOTTER));
}

namespace {

// Presses the calculator's "Calibration plot...", keeps the design size it then shows, types the
// measured size and ends with OK.
class CalibratingCalculator : public wxExpectModalBase<CCalcuDlg, CalibratingCalculator> {
public:
    CalibratingCalculator(const char* realSize, wxString& designOut) : real(realSize), design(&designOut) {}

protected:
    int OnInvoked(CCalcuDlg* calculator) const override
    {
        wxWindow* button = calculator->FindWindow(CCalcuDlg::ID_CALIBRATION_PLOT);
        EXPECT_NE(button, nullptr);
        if (!button) return wxID_CANCEL;
        wxCommandEvent click(wxEVT_BUTTON, CCalcuDlg::ID_CALIBRATION_PLOT);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        *design = dynamic_cast<wxTextCtrl*>(calculator->FindWindow(CCalcuDlg::ID_DESIGN_SIZE))->GetValue();
        dynamic_cast<wxTextCtrl*>(calculator->FindWindow(CCalcuDlg::ID_REAL_SIZE))->SetValue(real);
        return wxID_OK;
    }

private:
    const char* real;
    wxString* design;
};

} // namespace

// The calculator plots the calibration frame to the plotter as set in the dialog, takes the side
// it stands for as its design size, and the measured side gives the factor.
TEST_F(CPlotSetDlgDestination, CalculatorPlotsTheCalibrationFrameAndTakesItsSideAsTheDesignSize)
{
    ScratchDir scratch;
    VirtualPlotter plotter(scratch.Path(), {"--baud", "115200"});
    ASSERT_TRUE(plotter.Started());
    context.station.serialDestinations[1] = plotter.device;
    PlotterSettings record;
    record.portNumber = 1;
    record.flowControl = 5;
    record.resolution = 254; // ten steps a millimetre
    record.horzCompensation = 0.9f;
    Open(record);
    wxString design;
    wxTEST_DIALOG(Click(Ids::ID_VERT_CALCULATOR), CalibratingCalculator("49.9", design), AnswerText("100 x 50"));
    EXPECT_EQ(design, "50");
    EXPECT_EQ(Text(Ids::ID_VERT_FACTOR), "1.002004");
    plotter.Stop();
    // 100 by 50 mm, with both factors at 1, moved by the longest ticks.
    EXPECT_EQ(plotter.Received().rfind("IN;PU0,0;PU50,50;PD1050,50;PD1050,550;PD50,550;PD50,50;", 0), 0u);
}
