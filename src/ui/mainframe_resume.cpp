// At start, a plot of the window that did not end (a crash, a kill, a power cut) left its
// journal: the list it plotted and the block under way. The operator is offered that list back,
// from the block under way of the entry it stopped in, with the entries after it; those before it
// had gone to the plotter whole and are named, not put back.
#include "station/plot_journal.h"
#include "ui/mainframe.h"
#include "ui/plot_list_view.h"

#include <wx/msgdlg.h>

void CMainFrame::OfferToResumeStoppedPlot()
{
    const std::string journalPath = vellum::DefaultJournalPath();
    vellum::PlotJournal journal;
    if (!vellum::ReadJournal(journalPath, journal) || journal.program != "window") return;
    const std::vector<PlotItem> left = vellum::ItemsToResume(journal);
    const auto nameOf = [](const std::string& path) {
        return wxString(path.substr(path.rfind('/') + 1).c_str(), *wxConvFileName);
    };
    wxString question =
        wxString::Format(_("The plot of %s stopped at block %d and did not end (a crash, a kill or a power cut)."),
                         nameOf(left[0].path), left[0].firstBlock + 1);
    // The entries before it went out whole; put back, they would be plotted twice.
    wxString sent;
    for (int e = 0; e < journal.entry; ++e) sent += (e ? ", " : "") + nameOf(journal.entries[size_t(e)].item.path);
    if (!sent.empty())
        question += "\n" + wxString::Format(_("The entries before it had gone to the plotter whole: %s"), sent);
    question +=
        "\n\n" +
        _("Put it back on the plot list to plot again from that block, with the entries that were to follow it?");
    const bool yes = wxMessageBox(question, _("Information"), wxYES_NO | wxICON_QUESTION | wxCENTRE, this) == wxYES;
    // Answered either way, it is not asked again.
    vellum::RemoveJournal(journalPath);
    if (!yes) return;
    wxString notBack;
    for (size_t i = 0; i < left.size(); ++i) {
        const PlotItem& item = left[i];
        const wxString name = nameOf(item.path);
        // The list holds files of the plot folder; one that changed since is put back whole.
        const size_t entry = journal.entries.size() - left.size() + i;
        if (std::string(PlotFolderPath(name).fn_str()) != item.path) {
            notBack += "\n" + wxString(item.path.c_str(), *wxConvFileName);
            continue;
        }
        if (journal.SameFile(entry))
            plotList->PutBack(name, item.rotate, item.mirror, item.firstBlock + 1, item.lastBlock + 1);
        else
            plotList->PutBack(name, item.rotate, item.mirror, 0, 0);
    }
    if (!notBack.empty())
        wxMessageBox(_("These files are not in the plot folder and were not put back:") + notBack, _("Information"),
                     wxOK | wxICON_ERROR | wxCENTRE, this);
}
