// The "Plot" and "Save" tools: the plot list handed to the plot job, to the plotter with the
// progress dialog or into a plot file.
#include "app/plotterapp.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "readers/drawing_loader.h"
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
#include <initializer_list>

namespace {

vellum::DrawingLoader AppDrawingLoader()
{
    return [](const std::string& path, CPolylineArray& drawing) {
        return ReadDrawing(path, wxGetApp().GetReadContext(), drawing);
    };
}

// Why the job passed over an entry, in the operator's words.
wxString SkipText(const vellum::SkipReason& reason)
{
    switch (reason.why) {
    case vellum::SkipReason::kEmpty: return _("the file holds no drawing");
    case vellum::SkipReason::kNoBlock: return _("the drawing has no print block at the current block size");
    case vellum::SkipReason::kUnreadable: break;
    }
    if (reason.error == 0) return _("the file cannot be read as a drawing");
    if (reason.error == ENOENT) return _("the file is missing");
    return wxString::Format(_("the file cannot be read: %s"), wxSysErrorMsgStr(reason.error));
}

// The entries the job skipped, each with its reason; empty when none was. They stay on the list.
wxString SkippedMessage(const vellum::PlotJobResult& result, const std::vector<PlotItem>& items)
{
    if (result.skipped.empty()) return wxString();
    wxString message = _("These entries were not plotted and stay on the plot list:");
    for (size_t i = 0; i < result.skipped.size(); ++i) {
        const std::string& path = items[result.skipped[i]].path;
        const wxString name = wxFileName(wxString(path.c_str(), *wxConvFileName)).GetFullName();
        message += "\n" + wxString::Format(_("%s: %s"), name, SkipText(result.skipReasons[i]));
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
    const vellum::PlotJobResult result =
        vellum::PlotToDevice(settings, items, plotter, progress, AppDrawingLoader(), RemoveFromPlotList(this));
    progress.Show(false);
    // The unfinished rows stay on the list; the operator is told why the plot did not finish,
    // and which entries it passed over and why.
    InformAll({PlotFailureMessage(result), SkippedMessage(result, items)}, this);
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
    const vellum::PlotJobResult result =
        vellum::PlotToFile(wxGetApp().GetSettings(), std::string(path.fn_str()), items, plotter, AppDrawingLoader(),
                           RemoveFromPlotList(this));
    if (result.outcome == vellum::PlotOutcome::kOpenFailed)
        Inform(_("Open file error!") + "\n\n" + Why(result.failure), this);
    else if (result.outcome == vellum::PlotOutcome::kWriteFailed)
        Inform(_("Write file error! The plot file was not replaced.") + "\n\n" + Why(result.failure), this);
    else
        InformAll({SkippedMessage(result, items)}, this);
}
