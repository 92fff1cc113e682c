#include "app/plotterapp.h"

#include "readers/data_folders.h"
#include "store/user_store.h"
#include "ui/file_name_text.h"
#include "ui/help_tip.h"
#include "ui/mainframe.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <csignal>

using vellum::CHelpTipProvider;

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

CPlotterApp::CPlotterApp() : locale(std::make_unique<wxLocale>()), context([this] { ChooseLanguage(); }) {}

bool CPlotterApp::OnInit()
{
    StartUp();
    auto* frame = new CMainFrame(context, nullptr, ID_MAIN_FRAME, _("CMainFrame"), wxDefaultPosition, wxSize(800, 600),
                                 wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
    frame->Show(true);
    SetTopWindow(frame);
    HandleStopSignals();
    // Stored settings that made no sense were set back at start; the operator hears of it once
    // the window is up (the defaults are stored at exit).
    const wxString message = context.StoredSettingsMessage();
    if (!message.empty())
        frame->CallAfter(
            [frame, message] { wxMessageBox(message, _("Information"), wxOK | wxICON_INFORMATION, frame); });
    // A plot that did not end is offered back once the window is up.
    frame->CallAfter([frame] { frame->OfferToResumeStoppedPlot(); });
    return true;
}

void CPlotterApp::HandleStopSignals()
{
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) SetSignalHandler(signal, StopOnSignal);
}

void CPlotterApp::StartUp()
{
    vellum::KeepFileNameBytes();
    // The font and the catalogs come from the working folder, else beside the program, else the
    // installed data folder.
    const wxString programFolder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();

    vellum::NameUserStore();
    wxConfigBase* store = wxConfigBase::Get();

    for (const std::string& folder : vellum::CatalogFolders(std::string(programFolder.utf8_str())))
        wxLocale::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
    LoadStoredLanguage();

    wxHelpProvider::Set(new CHelpTipProvider);

    context.Load(*store, programFolder);

    AddImageHandler<wxXPMHandler>(wxBITMAP_TYPE_XPM);
    AddImageHandler<wxPNGHandler>(wxBITMAP_TYPE_PNG);
    AddImageHandler<wxJPEGHandler>(wxBITMAP_TYPE_JPEG);
    AddImageHandler<wxGIFHandler>(wxBITMAP_TYPE_GIF);
}

void CPlotterApp::ShutDown()
{
    if (wxConfigBase* store = wxConfigBase::Get(false)) context.Store(*store);
    locale.reset();
    delete wxConfigBase::Set(nullptr);
    delete wxHelpProvider::Set(nullptr);
    context.Unload();
}

int CPlotterApp::OnExit()
{
    ShutDown();
    return wxApp::OnExit();
}
