#include "app/plotterapp.h"

#include "readers/data_folders.h"
#include "store/user_store.h"
#include "ui/file_name_text.h"
#include "ui/help_tip.h"
#include "ui/interface_font.h"
#include "ui/mainframe.h"
#include "ui/settings_message.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <csignal>
#include <cstdio>

using vellum::CHelpTipProvider;
using vellum::InterfaceFont;

namespace {

// Window id of the main window; the ids of its controls follow from 10001.
constexpr int ID_MAIN_FRAME = 10000;

// Called by the toolkit from its event loop, also inside the updates of a running plot, after
// its own signal handler noted the signal: nothing here runs in the handler itself.
void StopOnSignal(int)
{
    if (auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame))
        frame->StopOnSignal();
    else
        wxTheApp->ExitMainLoop();
}

template <class Handler>
void AddImageHandler(wxBitmapType type)
{
    if (!wxImage::FindHandler(type)) wxImage::AddHandler(new Handler);
}

} // namespace

CPlotterApp::CPlotterApp() : locale(std::make_unique<wxLocale>()), interfaceFont(InterfaceFont()) {}

bool CPlotterApp::OnInit()
{
    StartUp();
    auto* frame = new CMainFrame(*this, nullptr, ID_MAIN_FRAME, _("CMainFrame"), wxDefaultPosition, wxSize(800, 600),
                                 wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
    frame->Show(true);
    SetTopWindow(frame);
    HandleStopSignals();
    // Stored settings that made no sense were set back at start; the operator hears of it once
    // the window is up (the defaults are stored at exit).
    const wxString message = StoredSettingsMessage();
    if (!message.empty())
        frame->CallAfter(
            [frame, message] { wxMessageBox(message, _("Information"), wxOK | wxICON_INFORMATION, frame); });
    return true;
}

wxString CPlotterApp::StoredSettingsMessage() const
{
    if (storedSettingsReport.Empty()) return wxString();
    return vellum::SettingsCorrectedMessage(storedSettingsReport.corrections, storedSettingsReport.overlongText != 0);
}

void CPlotterApp::HandleStopSignals()
{
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) SetSignalHandler(signal, StopOnSignal);
}

void CPlotterApp::StartUp()
{
    vellum::KeepFileNameBytes();
    // The font and the catalogs come from the working folder, else beside the program, else the
    // installed data folder. A missing or foreign font only means that text in drawings has no
    // strokes.
    const std::string programFolder(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_str());
    const std::string font = vellum::FindDataFile(vellum::FontFolders(programFolder), "Hztxt.shx");
    if (!font.empty()) shxFont.Load(font);

    vellum::NameUserStore();
    wxConfigBase* store = wxConfigBase::Get();

    for (const std::string& folder : vellum::CatalogFolders(programFolder))
        wxLocale::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
    LoadStoredLanguage();

    wxHelpProvider::Set(new CHelpTipProvider);

    if (!store->Read("/Path", &plotFolder))
        plotFolder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();

    storedSettingsReport = vellum::SettingsTextReport{};
    settings = vellum::ReadStoredSettings(*store, &storedSettingsReport);
    for (const std::string& line : storedSettingsReport.Describe())
        std::fprintf(stderr, "vellum: warning: stored settings: %s\n", line.c_str());
    reading = vellum::ReadStoredReading(*store);

    AddImageHandler<wxXPMHandler>(wxBITMAP_TYPE_XPM);
    AddImageHandler<wxPNGHandler>(wxBITMAP_TYPE_PNG);
    AddImageHandler<wxJPEGHandler>(wxBITMAP_TYPE_JPEG);
    AddImageHandler<wxGIFHandler>(wxBITMAP_TYPE_GIF);
}

void CPlotterApp::ShutDown()
{
    if (wxConfigBase* store = wxConfigBase::Get(false)) {
        // A store that cannot be written loses this run's changes; nothing is reported.
        store->Write("/Path", plotFolder);
        vellum::WriteStoredSettings(*store, settings);
    }
    locale.reset();
    delete wxConfigBase::Set(nullptr);
    delete wxHelpProvider::Set(nullptr);
    shxFont.Unload();
}

int CPlotterApp::OnExit()
{
    ShutDown();
    return wxApp::OnExit();
}
