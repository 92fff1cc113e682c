// The "Plot" and "Save" tools: the plot list handed to the plot job, to the plotter with the
// progress dialog or into a plot file.
#include "app/plotterapp.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "store/user_store.h"
#include "ui/file_prompt.h"
#include "ui/mainframe.h"
#include "ui/plotprogressdlg.h"

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <unistd.h>

namespace {

// Why each entry the job read was or would be skipped, by its path.
using SkipReasons = std::map<std::string, wxString>;

// Why a drawing could not be read: the file is gone (a link to a missing file as well), or the
// system's own reason for not opening it.
wxString UnreadableReason(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        close(fd);
        return _("the file cannot be read as a drawing");
    }
    if (errno == ENOENT) return _("the file is missing");
    return wxString::Format(_("the file cannot be read: %s"), wxSysErrorMsgStr(errno));
}

// The application's reader, noting for every entry what would make the job skip it.
vellum::DrawingLoader AppDrawingLoader(SkipReasons& reasons)
{
    return [&reasons](const std::string& path, CPolylineArray& drawing) {
        const bool loaded = drawing.Load(path, wxGetApp().GetReadContext());
        if (!loaded)
            reasons[path] = UnreadableReason(path);
        else if (drawing.GetCount() == 0)
            reasons[path] = _("the file holds no drawing");
        else
            reasons[path] = _("the drawing has no print block at the current block size");
        return loaded;
    };
}

// The entries the job skipped, each with its reason; empty when none was. They stay on the list.
wxString SkippedMessage(const vellum::PlotJobResult& result, const std::vector<PlotItem>& items,
                        const SkipReasons& reasons)
{
    if (result.skipped.empty()) return wxString();
    wxString message = _("These entries were not plotted and stay on the plot list:");
    for (size_t index : result.skipped) {
        const std::string& path = items[index].path;
        const auto reason = reasons.find(path);
        const wxString name = wxFileName(wxString(path.c_str(), *wxConvFileName)).GetFullName();
        message += "\n" + wxString::Format(_("%s: %s"), name, reason == reasons.end() ? wxString() : reason->second);
    }
    return message;
}

void Inform(const wxString& message, wxWindow* parent)
{
    wxMessageBox(message, _("Information"), wxOK | wxICON_INFORMATION | wxCENTRE, parent);
}

void InformAll(std::initializer_list<wxString> parts, wxWindow* parent)
{
    wxString message;
    for (const wxString& part : parts) {
        if (part.empty()) continue;
        if (!message.empty()) message += "\n\n";
        message += part;
    }
    if (!message.empty()) Inform(message, parent);
}

wxString FromSystem(const std::string& text) { return wxString(text.c_str(), wxConvWhateverWorks); }

// "device: reason", with the group to join when the system refused access.
wxString Why(const vellum::ChannelFailure& failure)
{
    wxString text = FromSystem(failure.device) + ": " + FromSystem(failure.Reason());
    const std::string group = failure.AccessDenied() ? failure.OwningGroup() : std::string();
    if (!group.empty())
        text += "\n\n" + wxString::Format(_("Your user needs to be a member of the group \"%s\" to use it."),
                                          FromSystem(group));
    return text;
}

// What the operator is told when a plot to the plotter did not end well; empty when it did.
wxString PlotFailureMessage(const vellum::PlotJobResult& result)
{
    using vellum::PlotOutcome;
    wxString message;
    switch (result.outcome) {
    case PlotOutcome::kOpenFailed:
        return wxString::Format(_("Cannot open the plotter port.\n\n%s"), Why(result.failure));
    case PlotOutcome::kInitFailed:
        message = wxString::Format(_("The plotter on %s did not take the first command."),
                                   FromSystem(result.failure.device));
        break;
    case PlotOutcome::kChannelFailed:
        message = wxString::Format(_("The plotter line failed.\n\n%s"), Why(result.failure));
        if (!result.stoppedPath.empty())
            message += "\n\n" + wxString::Format(_("The plot stopped at block %d of %s. That file and the ones after "
                                                   "it stay on the plot list: set its block range to begin at that "
                                                   "block to go on from there."),
                                                 result.stoppedBlock, FromSystem(result.stoppedPath));
        return message;
    default:
        break;
    }
    if (result.end == vellum::EndOutcome::kAbandoned || result.end == vellum::EndOutcome::kFailed) {
        if (!message.empty()) message += "\n\n";
        message += wxString::Format(_("The end commands did not reach the plotter on %s. It may still have its pen "
                                      "down."),
                                    FromSystem(result.failure.device));
        if (result.failure.Failed()) message += "\n\n" + Why(result.failure);
    }
    return message;
}

// Each finished entry leaves the plot list (and the plot preview) at once.
vellum::ItemFinished RemoveFromPlotList(CMainFrame* frame)
{
    return [frame](const PlotItem& item) {
        frame->RemovePlotItemByPath(wxString(item.path.c_str(), *wxConvFileName));
    };
}

} // namespace

void CMainFrame::PlotToDevice(wxCommandEvent& event)
{
    event.Skip();
    if (plotList->GetItemCount() == 0) return;
    // Shown before the channel is opened; while it exists the rest of the program is disabled.
    CPlotProgressDlg progress(this);

    vellum::PlotterChannels channels;
    // A port mapped in the store (a USB adapter, a test's pseudo-terminal) is opened instead of
    // the machine's own serial port.
    channels.deviceForPort = [](int port) { return vellum::SerialDeviceForPort(*wxConfigBase::Get(), port); };
    // A serial write waiting for the plotter keeps the window alive, "Quit" included.
    channels.yieldEvents = [] { wxYieldIfNeeded(); };
    CPlotter plotter(channels);
    plotter.SetEncoding(vellum::ReadEncodingChoice(*wxConfigBase::Get()));

    // The settings as they are now hold for the whole job, whatever happens while it yields.
    const PlotterSettings settings = wxGetApp().GetSettings();
    std::vector<PlotItem> items;
    GetPlotItems(items);
    SkipReasons reasons;
    const vellum::PlotJobResult result = vellum::PlotToDevice(settings, items, plotter, progress,
                                                              AppDrawingLoader(reasons), RemoveFromPlotList(this));
    progress.Show(false);
    // The unfinished rows stay on the list; the operator is told why the plot did not finish,
    // and which entries it passed over and why.
    InformAll({PlotFailureMessage(result), SkippedMessage(result, items, reasons)}, this);
}

void CMainFrame::PlotToFile(wxCommandEvent& event)
{
    event.Skip();
    const wxString path = vellum::AskForFile({_("Choose plotter file name"), wxGetApp().GetPlotFolder(), "Plotter",
                                              ".plt", _("HPGL file (*.plt)|*.plt|All files (*.*)|*.*"),
                                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this});
    if (path.empty()) return;

    // An existing file is not deleted first: the job writes beside it and puts the new file in
    // its place only once all of it is written, so a failed plot leaves the old one intact.
    std::vector<PlotItem> items;
    GetPlotItems(items);
    CPlotter plotter;
    plotter.SetEncoding(vellum::ReadEncodingChoice(*wxConfigBase::Get()));
    SkipReasons reasons;
    const vellum::PlotJobResult result =
        vellum::PlotToFile(wxGetApp().GetSettings(), std::string(path.fn_str()), items, plotter,
                           AppDrawingLoader(reasons), RemoveFromPlotList(this));
    if (result.outcome == vellum::PlotOutcome::kOpenFailed)
        Inform(_("Open file error!") + "\n\n" + Why(result.failure), this);
    else if (result.outcome == vellum::PlotOutcome::kWriteFailed)
        Inform(_("Write file error! The plot file was not replaced.") + "\n\n" + Why(result.failure), this);
    else
        InformAll({SkippedMessage(result, items, reasons)}, this);
}
