#include "app/plotterapp.h"
#include "support/child_process.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"
#include "ui/support/ui_wait.h"

#include "../support/stderr_capture.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filefn.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

using vellum::FormatSettings;

namespace {

// Start-up and shutdown of the real application object over its per-user store file.
class CPlotterAppStore : public ::testing::Test {
protected:
    static wxString StoreFile() { return wxFileConfig::GetLocalFileName("Vellum"); }

    static std::unique_ptr<wxFileConfig> OpenStoreFile()
    {
        return std::make_unique<wxFileConfig>("Vellum", "Tandroth");
    }

    // Ends the running start-up, empties the store, lets prepare fill it, and starts again.
    template <class Prepare>
    void RestartWith(Prepare prepare)
    {
        wxGetApp().ShutDown();
        wxRemoveFile(StoreFile());
        {
            auto store = OpenStoreFile();
            prepare(*store);
            store->Flush();
        }
        wxGetApp().StartUp();
    }

    void TearDown() override
    {
        RestartWith([](wxFileConfig&) {});
    }
};

const char* const DEFAULT_SETTINGS_TEXT =
    "1\n1\n1\n1.000000\n1.000000\n1.200000\n9600\n8\n2\n0\n1\n1000\n0.400000\n1\n";

TEST_F(CPlotterAppStore, FirstStartUsesDefaultsAndProgramFolderAndExitStoresThem)
{
    RestartWith([](wxFileConfig&) {});
    EXPECT_EQ(wxGetApp().Context().GetPlotFolder(), VELLUM_BIN_DIR);
    EXPECT_EQ(FormatSettings(wxGetApp().Context().GetSettings()), DEFAULT_SETTINGS_TEXT);

    wxGetApp().ShutDown();
    auto store = OpenStoreFile();
    EXPECT_EQ(store->Read("/Path", "missing"), VELLUM_BIN_DIR);
    EXPECT_EQ(store->Read("/Plotter", "missing"), DEFAULT_SETTINGS_TEXT);
    store.reset();
    wxGetApp().StartUp();
}

TEST_F(CPlotterAppStore, StoredTextOfTwoLinesKeepsTheOtherTwelveDefaults)
{
    RestartWith([](wxFileConfig& store) { store.Write("/Plotter", "0\n3"); });
    PlotterSettings expected;
    expected.useSerialPort = false;
    expected.portNumber = 3;
    EXPECT_EQ(FormatSettings(wxGetApp().Context().GetSettings()), FormatSettings(expected));
}

TEST_F(CPlotterAppStore, ChangesOfTheRunAreStoredAtExit)
{
    RestartWith([](wxFileConfig& store) {
        store.Write("/Path", "/srv/plots");
        store.Write("/Plotter", "5\n2\n2\n0.998\n1.002\n1.6\n19200\n7\n0\n2\n5\n1016\n0.5\n0\n");
    });
    EXPECT_EQ(wxGetApp().Context().GetPlotFolder(), "/srv/plots");
    EXPECT_TRUE(wxGetApp().Context().GetSettings().useSerialPort); // stored as 5

    wxGetApp().Context().SetPlotFolder("/srv/other plots");
    wxGetApp().Context().GetSettings().showBlock = true;
    wxGetApp().ShutDown();

    auto store = OpenStoreFile();
    EXPECT_EQ(store->Read("/Path", "missing"), "/srv/other plots");
    EXPECT_EQ(store->Read("/Plotter", "missing"),
              "1\n2\n2\n0.998000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1016\n0.500000\n1\n");
    store.reset();
    wxGetApp().StartUp();
}

// Compensation 0, language 9 and resolution 0 in the store once collapsed every plot and were
// written back at each exit. Set back to their defaults at start, said on standard error and in one
// message naming each, and the defaults are what the next exit stores.
TEST_F(CPlotterAppStore, StoredSettingsThatMakeNoSenseGoBackToTheirDefaults)
{
    StderrCapture captured;
    RestartWith(
        [](wxFileConfig& store) { store.Write("/Plotter", "0\n2\n9\n0\n1.002\n1.6\n19200\n7\n0\n2\n5\n0\n0.5\n0\n"); });
    const std::string said = captured.Stop();
    EXPECT_EQ(FormatSettings(wxGetApp().Context().GetSettings()),
              "0\n2\n1\n1.000000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1000\n0.500000\n0\n");
    EXPECT_NE(said.find("warning: stored settings: resolution 0 makes no sense"), std::string::npos) << said;
    const wxString message = wxGetApp().Context().StoredSettingsMessage();
    for (const char* setting : {"Plotter language", "Horizontal compensating factor", "Resolution"})
        EXPECT_NE(message.find(wxGetTranslation(setting)), wxString::npos) << setting;

    wxGetApp().ShutDown();
    EXPECT_EQ(OpenStoreFile()->Read("/Plotter", "missing"),
              "0\n2\n1\n1.000000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1000\n0.500000\n0\n");
    wxGetApp().StartUp();
    EXPECT_TRUE(wxGetApp().Context().StoredSettingsMessage().empty());
}

// The windows' station record is what the store holds at start, and a save (the settings dialog's
// OK) puts it into the store file at once, where vellum-plot reads it, not only at exit.
TEST_F(CPlotterAppStore, StationRecordComesFromTheStoreAndIsSavedIntoItsFileAtOnce)
{
    RestartWith([](wxFileConfig& store) {
        store.Write("/Handshake", "buffer-query");
        store.Write("/SerialPorts/2", "/dev/ttyUSB0");
    });
    vellum::StationRecord& station = wxGetApp().Context().Station();
    EXPECT_EQ(station.handshake, vellum::BufferHandshake::kBufferQuery);
    EXPECT_EQ(station.SerialDevice(2), "/dev/ttyUSB0");

    station.encoding.encoding = vellum::OutputEncoding::kCompact;
    station.serialDestinations[1] = "192.168.1.40:9100";
    wxGetApp().Context().SaveStation();
    auto store = OpenStoreFile();
    EXPECT_EQ(store->Read("/Encoding", "missing"), "compact");
    EXPECT_EQ(store->Read("/SerialPorts/1", "missing"), "192.168.1.40:9100");
    EXPECT_EQ(store->Read("/SerialPorts/2", "missing"), "/dev/ttyUSB0");
}

TEST_F(CPlotterAppStore, StartUpWithoutLanguageKeyUsesSimplifiedChinese)
{
    RestartWith([](wxFileConfig&) {});
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(wxGetLocale()->GetLanguage()), "zh_CN");
    RestartWith([](wxFileConfig& store) { store.Write("/Language", 56); });
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(wxGetLocale()->GetLanguage()), "en_GB");
}

// Whether the process has a handler of its own for the signal (its caught-signal mask says so).
bool Catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A shutdown (SIGTERM), a closed session (SIGHUP) or SIGQUIT used to end the program at once,
// without storing its settings. Now it closes as at a normal exit: status 0, the settings stored.
TEST(CPlotterAppSignals, StopSignalsCloseTheProgramAsANormalExit)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const ScratchDir home;
        ChildProcess vellum({"/usr/bin/env", "HOME=" + home.Path().string(), std::string(VELLUM_BIN_DIR) + "/vellum"},
                            home.Path() / "stderr.txt", false);
        // The window is up once the program has taken the signals over.
        ASSERT_TRUE(WaitFor([&] { return Catches(vellum.Pid(), signal); }, 30000));
        vellum.Signal(signal);
        EXPECT_EQ(vellum.Wait(), 0);
        const std::string store = ReadAll(home.Path() / ".Vellum");
        EXPECT_NE(store.find("Plotter="), std::string::npos) << store;
        EXPECT_NE(store.find("Path="), std::string::npos) << store;
    }
}

} // namespace
