// The main window's "Plot" and "Save" tools: the plot list handed to the plot job, to the plotter
// with the progress dialog or into a plot file.
#include "output/plot_job.h"
#include "station/job_history.h"
#include "station/plot_journal.h"
#include "station/plot_session.h"
#include "ui/file_prompt.h"
#include "ui/mainframe.h"
#include "ui/plot_job_messages.h"
#include "ui/plot_list_view.h"
#include "ui/plotprogressdlg.h"
#include "ui/ui_context.h"

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdio>

using vellum::PlotDestination;

namespace {

// Nothing is shown for an empty message. Every message of a plot tells of something that was not
// done, so it comes with the error icon.
void Inform(const wxString& message, wxWindow* parent)
{
    if (message.empty()) return;
    wxMessageBox(message, _("Information"), wxOK | wxICON_ERROR | wxCENTRE, parent);
}

// Rows whose files changed since they were put on the list are counted again first; the operator
// is told so and chooses whether to plot the list as it now is.
bool RecountedRowsAccepted(vellum::CPlotListView& list, wxWindow* parent)
{
    const wxString changes = list.RecountChanged();
    if (changes.empty()) return true;
    const wxString question = _("These files changed since they were put on the plot list and were counted again:") +
                              "\n" + changes + "\n\n" + _("Plot the list now?");
    return wxMessageBox(question, _("Information"), wxYES_NO | wxICON_QUESTION | wxCENTRE, parent) == wxYES;
}

// Each finished entry is noted for the history and leaves the plot list (and the plot preview).
vellum::ItemFinished RemoveFromPlotList(CMainFrame* frame, vellum::JobHistory& history)
{
    return [frame, noted = history.Finished()](const PlotItem& item) {
        noted(item);
        frame->RemovePlotItemByPath(wxString(item.path.c_str(), *wxConvFileName));
    };
}

// The job's lines of the history; what the operator is told when they cannot be written.
wxString HistoryMessage(const vellum::JobHistory& history, const vellum::StationRecord& record,
                        const vellum::PlotSessionResult& result)
{
    std::string error;
    if (history.Append(vellum::DefaultHistoryPath(), record, result, error)) return wxString();
    return wxString::Format(_("The history of plots was not written: %s"), wxString::FromUTF8(error));
}

wxString Joined(const wxString& first, const wxString& second)
{
    return first.empty() || second.empty() ? first + second : first + "\n\n" + second;
}

} // namespace

void CMainFrame::PlotToDevice(wxCommandEvent& event)
{
    event.Skip();
    if (plotList->GetItemCount() == 0 || !RecountedRowsAccepted(*plotList, this)) return;
    // Shown before the channel is opened; while it exists the rest of the program is disabled.
    CPlotProgressDlg progress(uiContext.GetInterfaceFont(), this);

    // A serial write waiting for the plotter keeps the window alive, "Quit" included.
    vellum::PlotSessionHooks hooks;
    hooks.yieldEvents = [] { wxYieldIfNeeded(); };
    std::vector<PlotItem> items;
    GetPlotItems(items);
    vellum::JobHistory history("window", vellum::HostStationName(), items);
    hooks.finished = RemoveFromPlotList(this, history);
    // While the job runs its journal names the list and the block under way, so that after a
    // crash the next start can offer the list back from there; a job that ends removes it.
    vellum::PlotJournal journal;
    journal.program = "window";
    journal.startedNs = vellum::NowNs();
    for (const PlotItem& item : items) journal.entries.push_back(vellum::JournalEntryFor(item));
    const std::string journalPath = vellum::DefaultJournalPath();
    vellum::JournalingProgress journaled(progress, journal, journalPath, [](const std::string& error) {
        std::fprintf(stderr, "vellum: the journal of the plot was not written: %s\n", error.c_str());
    });
    hooks.progress = &journaled;
    // Drawings are read as the previews read them. The record as it is now holds for the whole
    // job, whatever happens while it yields.
    const vellum::StationRecord record = uiContext.Station();
    const vellum::PlotSessionResult result =
        vellum::RunPlotSession(record, uiContext.GetReadContext(), PlotDestination::SettingsPort(), items, hooks);
    vellum::RemoveJournal(journalPath);
    progress.Show(false);
    // The unfinished rows stay on the list; the operator is told why the plot did not finish,
    // and which entries it passed over and why.
    const wxString message = Joined(DevicePlotMessage(result, items), HistoryMessage(history, record, result));
    if (stopSignalled) {
        // Nobody may be there to answer a message box: what it would say goes to standard error.
        if (!message.empty()) std::fprintf(stderr, "vellum: %s\n", message.utf8_string().c_str());
        CallAfter([this] { Close(true); });
        return;
    }
    Inform(message, this);
}

void CMainFrame::StopOnSignal()
{
    stopSignalled = true;
    if (auto* plotting =
            wxDynamicCast(wxWindow::FindWindowById(CPlotProgressDlg::ID_CPLOTPROGRESSDLG), CPlotProgressDlg)) {
        plotting->CancelWithoutAsking(); // PlotToDevice closes the window once the job has ended
        return;
    }
    // A dialog asking something is answered with Cancel first; the window closes after it has gone.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    CallAfter([this] { Close(true); });
}

void CMainFrame::PlotToFile(wxCommandEvent& event)
{
    event.Skip();
    const wxString path =
        vellum::AskForFile({_("Choose plotter file name"), uiContext.GetPlotFolder(), "Plotter", ".plt",
                            _("HPGL file (*.plt)|*.plt|All files (*.*)|*.*"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this});
    if (path.empty() || !RecountedRowsAccepted(*plotList, this)) return;

    // An existing file is not deleted first: the job writes beside it and puts the new file in
    // its place only once all of it is written, so a failed plot leaves the old one intact.
    std::vector<PlotItem> items;
    GetPlotItems(items);
    vellum::JobHistory history("window", vellum::HostStationName(), items);
    vellum::PlotSessionHooks hooks;
    hooks.finished = RemoveFromPlotList(this, history);
    const vellum::StationRecord record = uiContext.Station();
    const vellum::PlotSessionResult result = vellum::RunPlotSession(
        record, uiContext.GetReadContext(), PlotDestination::File(std::string(path.fn_str())), items, hooks);
    Inform(Joined(FilePlotMessage(result, items), HistoryMessage(history, record, result)), this);
}
