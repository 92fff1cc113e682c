// The interface language: the locale and catalog chosen at start from "/Language", the language
// command with its choice dialog and restart question, and the catalog titles of the windows.
#include "app/plotterapp.h"
#include "support/expect_modal.h"
#include "support/language_names.h"
#include "support/scratch_dir.h"
#include "support/ui_wait.h"
#include "ui/aboutdlg.h"
#include "ui/blocksetdlg.h"
#include "ui/calcudlg.h"
#include "ui/mainframe.h"
#include "ui/plotprogressdlg.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

wxString U8(const char* text) { return wxString::FromUTF8(text); }

// Taken from the locale object in use and not from the stored number, so a fallback shows up here:
// a stored 12345 still gives "zh_CN".
wxString CanonicalName() { return wxLocale::GetLanguageCanonicalName(wxGetLocale()->GetLanguage()); }

// The application restarted over a store that holds only the given "/Language" (none: no key),
// and restarted over an empty store after the test, so later tests start as a first run does.
class LanguageTest : public ::testing::Test {
protected:
    static wxString StoreFile() { return wxFileConfig::GetLocalFileName("Vellum"); }

    // "/Language" as the store file holds it now, not as the running store has it in memory.
    static std::optional<long> StoredLanguage()
    {
        wxFileConfig store("Vellum", "Tandroth");
        long number = 0;
        // A missing key comes back as nullopt, which keeps "never chosen" apart from a stored 0.
        if (!store.Read("/Language", &number)) return std::nullopt;
        return number;
    }

    static void RestartWith(std::optional<long> language)
    {
        // The order matters. A wxFileConfig that is still open with unsaved changes writes its
        // file when it is destroyed, so the application has to let go of its store before the file
        // is removed. StartUp comes last because the language is picked while starting.
        wxGetApp().ShutDown();
        wxRemoveFile(StoreFile());
        if (language) {
            // This store lives only in the inner scope and is flushed there, so the key is on disk
            // and the file is released before StartUp reads it.
            wxFileConfig store("Vellum", "Tandroth");
            store.Write("/Language", *language);
            store.Flush();
        }
        wxGetApp().StartUp();
    }

    void TearDown() override { RestartWith(std::nullopt); }
};

struct StartCase {
    std::optional<long> stored;
    const char* canonical;
    const char* mainTitle;
    const char* plotTool;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << LanguageCaseName(c.stored) << " stored"; }

class LanguageAtStart : public LanguageTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LanguageAtStart, StoredNumberPicksLocaleAndCatalog)
{
    RestartWith(GetParam().stored);
    EXPECT_EQ(CanonicalName(), GetParam().canonical);
    // _() asks the catalog loaded at this moment. Checking translated texts beside the locale name
    // catches a start that sets the locale but loads the wrong catalog or none.
    EXPECT_EQ(_("CMainFrame"), U8(GetParam().mainTitle));
    EXPECT_EQ(_("Plot"), U8(GetParam().plotTool));
}

// No key and the number 12345, which belongs to none of the offered languages, both have to end up
// where 44 does, in simplified Chinese.
INSTANTIATE_TEST_SUITE_P(Numbers, LanguageAtStart,
                         ::testing::Values(StartCase{std::nullopt, "zh_CN", "Vellum 绘图工作站", "绘图"},
                                           StartCase{44, "zh_CN", "Vellum 绘图工作站", "绘图"},
                                           StartCase{45, "zh_TW", "Vellum 繪圖工作站", "繪圖"},
                                           StartCase{56, "en_GB", "Vellum Plot Station", "Plot"},
                                           StartCase{12345, "zh_CN", "Vellum 绘图工作站", "绘图"}),
                         [](const ::testing::TestParamInfo<StartCase>& c) { return LanguageCaseName(c.param.stored); });

// Collects what reaches the toolkit's log while it is installed.
class RecordingLog : public wxLog {
public:
    // SetActiveTarget returns the target it replaces without deleting it. The destructor puts that
    // one back, so several recorders must be destroyed in the reverse order of their making.
    RecordingLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> messages;

protected:
    // Overriding this hook skips the default formatting, so the messages are kept as bare text
    // without a time stamp or level prefix.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        messages.push_back(message.utf8_string());
    }

private:
    wxLog* previous;
};

// An empty LOCPATH folder hides the system's compiled locales, as on a system without them.
class WithoutSystemLocales {
public:
    // The folder is a member, so it exists before this body uses its path and is removed only
    // after the destructor has cleared the variable.
    WithoutSystemLocales() { setenv("LOCPATH", folder.Path().c_str(), 1); }
    ~WithoutSystemLocales() { unsetenv("LOCPATH"); }

private:
    const ScratchDir folder;
};

TEST_F(LanguageTest, MissingSystemLocaleStillShowsCatalogTextsWithoutWarnings)
{
    {
        // Both objects must stand before the restart, because the locale is set and would be
        // complained about while starting. They are gone again at the end of the block, so the
        // restart in TearDown finds the system's locales and the usual log.
        WithoutSystemLocales noLocales;
        RecordingLog log;
        RestartWith(45);
        // The log may hold something back, such as the count of a repeated message; flushing
        // brings it in before the comparison.
        wxLog::FlushActive();
        // Comparing with an empty vector instead of calling empty() prints the unexpected messages
        // when the test fails.
        EXPECT_EQ(log.messages, std::vector<std::string>{});
        EXPECT_EQ(_("CMainFrame"), U8("Vellum 繪圖工作站"));
    }
}

// What the language command's two dialogs showed.
struct SeenDialogs {
    wxString choiceTitle;
    std::vector<wxString> choiceTexts; // the message, then the entries
    wxString questionTitle;
    wxString question;
    long questionStyle = 0;
    // Starting at -1 keeps a choice dialog that never opened from passing as one that opened on
    // entry 0.
    int offered = -1; // the entry selected when the choice dialog opened
};

// Picks an entry of the choice dialog, or cancels it when entry is negative.
class ChooseEntry : public wxExpectModalBase<wxSingleChoiceDialog, ChooseEntry> {
public:
    // OnInvoked is const and the expectation is a temporary, so the findings leave through this
    // pointer. The record has to outlive the wxTEST_DIALOG call.
    ChooseEntry(int pick, SeenDialogs& record) : entry(pick), seen(&record) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        seen->choiceTitle = dialog->GetTitle();
        seen->offered = dialog->GetSelection();
        // Children are visited in the order they were made. The message comes first in choiceTexts
        // because the dialog makes its text before its list.
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = wxDynamicCast(child, wxStaticText)) seen->choiceTexts.push_back(text->GetLabel());
            if (auto* list = wxDynamicCast(child, wxListBox))
                for (const wxString& item : list->GetStrings()) seen->choiceTexts.push_back(item);
        }
        if (entry < 0) return wxID_CANCEL;
        // The returned id stands in for the result of ShowModal and no one clicks in the list, so
        // the entry has to be selected here for the caller to find it.
        dialog->SetSelection(entry);
        return wxID_OK;
    }

private:
    int entry;
    SeenDialogs* seen;
};

// Answers the restart question with wxID_YES or wxID_NO.
class AnswerRestart : public wxExpectModalBase<wxMessageDialog, AnswerRestart> {
public:
    AnswerRestart(int reply, SeenDialogs& record) : answer(reply), seen(&record) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        seen->questionTitle = dialog->GetTitle();
        seen->question = dialog->GetMessage();
        seen->questionStyle = dialog->GetMessageDialogStyle();
        return answer;
    }

private:
    int answer;
    SeenDialogs* seen;
};

TEST_F(LanguageTest, ChoiceDialogShowsItsTextsInTheCurrentLanguage)
{
    RestartWith(45);
    SeenDialogs seen;
    // Cancelling must end the command. Only one expectation is given, so a restart question after
    // it would be reported as an unexpected dialog.
    wxTEST_DIALOG(wxGetApp().ChooseLanguage(), ChooseEntry(-1, seen));
    EXPECT_EQ(seen.choiceTitle, U8("語言"));
    EXPECT_EQ(seen.choiceTexts,
              (std::vector<wxString>{U8("請選擇語言："), U8("英文"), U8("簡體中文"), U8("繁體中文")}));
}

struct ChoiceCase {
    int entry;
    long number;
    const char* canonical;
    const char* questionTitle;
    const char* question;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << "entry " << c.entry << ": " << LanguageCaseName(c.number);
}

class LanguageChoice : public LanguageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, ChosenNumberIsStoredAtOnceAlsoWhenRestartIsDeclined)
{
    RestartWith(std::nullopt);
    SeenDialogs seen;
    // Expectations are used up in order, the choice first and then the question. Answering No
    // keeps this process running, so the effects can be checked right here.
    wxTEST_DIALOG(wxGetApp().ChooseLanguage(), ChooseEntry(GetParam().entry, seen), AnswerRestart(wxID_NO, seen));

    // The file is opened anew for this, so the number has to be on disk by the time ChooseLanguage
    // returns, with no shutdown in between to save it.
    EXPECT_EQ(StoredLanguage(), GetParam().number);
    EXPECT_EQ(CanonicalName(), GetParam().canonical);
    // The question already speaks the new language.
    EXPECT_EQ(seen.questionTitle, U8(GetParam().questionTitle));
    EXPECT_EQ(seen.question, U8(GetParam().question));
    // The mask lets other style bits vary, while comparing with the whole mask demands both
    // buttons and the icon rather than any one of them.
    EXPECT_EQ(seen.questionStyle & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LanguageChoice,
    ::testing::Values(ChoiceCase{0, 56, "en_GB", "Restart Application", "Would you restart the application now?"},
                      ChoiceCase{1, 44, "zh_CN", "重新启动程序", "现在重新启动程序吗？"},
                      ChoiceCase{2, 45, "zh_TW", "重新啟動程式", "現在重新啟動程式嗎？"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& c) { return LanguageCaseName(c.param.number); });

// The choice used to open on English whatever the language; it offers the one in use.
class LanguageOffered : public LanguageTest, public ::testing::WithParamInterface<std::pair<long, int>> {};

TEST_P(LanguageOffered, ChoiceOpensOnTheLanguageInUse)
{
    RestartWith(GetParam().first);
    SeenDialogs seen;
    wxTEST_DIALOG(wxGetApp().ChooseLanguage(), ChooseEntry(-1, seen));
    EXPECT_EQ(seen.offered, GetParam().second);
}

// Each pair is the stored number and the list position it must open on. 12345 falls back to
// simplified Chinese and so opens on entry 1, just as 44 does.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageOffered,
                         ::testing::Values(std::make_pair(56L, 0), std::make_pair(44L, 1), std::make_pair(45L, 2),
                                           std::make_pair(12345L, 1)),
                         [](const ::testing::TestParamInfo<std::pair<long, int>>& c) {
                             return LanguageCaseName(c.param.first);
                         });

TEST_F(LanguageTest, CancelledChoiceChangesNothing)
{
    RestartWith(std::nullopt);
    // The address is kept, not the name: a cancelled choice must not even replace the locale
    // object with an equal one.
    const wxLocale* before = wxGetLocale();
    SeenDialogs seen;
    wxTEST_DIALOG(wxGetApp().ChooseLanguage(), ChooseEntry(-1, seen));
    EXPECT_EQ(StoredLanguage(), std::nullopt);
    EXPECT_EQ(wxGetLocale(), before);
    EXPECT_EQ(CanonicalName(), "zh_CN");
}

// Yes leaves the running event loop and starts the test binary again as the program would start
// itself; that instance only records its executable path (see ui_test_main.cpp).
TEST_F(LanguageTest, RestartLeavesTheEventLoopAndStartsTheSameExecutable)
{
    RestartWith(std::nullopt);
    const ScratchDir scratch;
    const wxString probe = (scratch.Path() / "restarted").string();
    // The started program inherits this environment, which is how it learns where to write its
    // path.
    setenv("VELLUM_RESTART_PROBE", probe.utf8_str(), 1);

    SeenDialogs seen;
    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        wxGetApp().ExitMainLoop();
    });
    // The timer fires only while an event loop runs, here the MainLoop below. If Yes fails to
    // leave the loop, the guard leaves it after ten seconds and the test fails instead of hanging.
    guard.StartOnce(10000);
    const auto languageCommandInEventLoop = [] {
        // CallAfter queues the command so that it runs from within MainLoop. Called directly, it
        // would find no running loop to leave.
        wxGetApp().CallAfter([] { wxGetApp().ChooseLanguage(); });
        wxGetApp().MainLoop();
    };
    wxTEST_DIALOG(languageCommandInEventLoop(), ChooseEntry(0, seen), AnswerRestart(wxID_YES, seen));
    guard.Stop();
    unsetenv("VELLUM_RESTART_PROBE");

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(StoredLanguage(), 56);
    // The new process runs on its own, so its file may come late. A size above zero is asked for
    // too, because a file can exist before its text has been written.
    ASSERT_TRUE(WaitFor([&] { return wxFileExists(probe) && wxFileName::GetSize(probe) > 0; }, 10000));
    wxFile file(probe);
    wxString started;
    file.ReadAll(&started);
    EXPECT_EQ(started, wxStandardPaths::Get().GetExecutablePath());
}

// Captions are class names in the program; the catalogs give the titles shown.
struct TitleCase {
    long language;
    const char* main;
    const char* blockRange;
    const char* calculator;
    const char* about;
    const char* progress;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << LanguageCaseName(c.language); }

class CatalogTitles : public LanguageTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(CatalogTitles, WindowsShowTheTitleOfTheirCaptionKey)
{
    RestartWith(GetParam().language);
    // The frame has to be made after the restart, because _() translates its caption at the moment
    // of the call.
    auto* frame = new CMainFrame(wxGetApp().Context(), nullptr, CMainFrame::ID_CMAINFRAME, _("CMainFrame"),
                                 wxDefaultPosition, wxSize(800, 600), wxDEFAULT_FRAME_STYLE);
    EXPECT_EQ(frame->GetTitle(), U8(GetParam().main));
    {
        // The dialogs live on the stack with the frame as parent. This block ends them first; a
        // frame destroyed earlier would delete its children, and they would then be destroyed
        // twice.
        CBlockSetDlg blockRange(frame);
        EXPECT_EQ(blockRange.GetTitle(), U8(GetParam().blockRange));
        CCalcuDlg calculator(wxGetApp().Context().GetInterfaceFont(), frame);
        EXPECT_EQ(calculator.GetTitle(), U8(GetParam().calculator));
        CAboutDlg about(wxGetApp().Context().GetInterfaceFont(), frame, wxID_ANY, _("CAboutDlg"), wxDefaultPosition,
                        wxSize(400, 300), wxCAPTION);
        EXPECT_EQ(about.GetTitle(), U8(GetParam().about));
        CPlotProgressDlg progress(wxGetApp().Context().GetInterfaceFont(), frame);
        EXPECT_EQ(progress.GetTitle(), U8(GetParam().progress));
    }
    // Destroy only marks a top-level window for deletion. Processing events lets that happen
    // before TearDown shuts down the application whose context the frame was given.
    frame->Destroy();
    FlushEvents();
}

// English needs catalog entries as well: a lookup without one returns the key, and the title would
// read "CMainFrame".
INSTANTIATE_TEST_SUITE_P(
    Languages, CatalogTitles,
    ::testing::Values(TitleCase{56, "Vellum Plot Station", "Block range", "Compensating factor calculator",
                                "About Vellum", "Plot progress"},
                      TitleCase{44, "Vellum 绘图工作站", "分块范围", "补偿系数计算", "关于 Vellum", "绘图进度"},
                      TitleCase{45, "Vellum 繪圖工作站", "區塊範圍", "補償係數計算", "關於 Vellum", "繪圖進度"}),
    [](const ::testing::TestParamInfo<TitleCase>& c) { return LanguageCaseName(c.param.language); });

} // namespace
