/*
 * Turns the result of a finished plot job into one text for the operator; showing it is left to
 * the caller. DevicePlotMessage joins what went wrong with the plotter and the list of skipped
 * entries, while FilePlotMessage gives either an open or write failure or the skipped entries.
 * Both rely on Why, which puts a ChannelFailure into words, and on SkippedMessage, which looks the
 * job's indexes up in the item list. That list therefore has to be the one the job ran on, in the
 * same order.
 */
#include "ui/plot_job_messages.h"

#include "output/channel.h"
#include "output/file_channel.h"
#include "output/network_channel.h"
#include "ui/file_name_text.h"
#include "ui/plot_folder_drawing.h"
#include "ui/size_refusal_text.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <initializer_list>

namespace {

// Why the job passed over an entry, in the operator's words.
wxString SkipText(const vellum::SkipReason& reason)
{
    // kUnreadable leaves the switch so that the error number below decides the wording; the other
    // listed reasons return their text at once.
    switch (reason.why) {
    case vellum::SkipReason::kEmpty: return _("the file holds no drawing");
    case vellum::SkipReason::kNoBlock: return _("the drawing has no print block at the current block size");
    case vellum::SkipReason::kChanged: return vellum::NotWholeText(vellum::DrawingRead::kChanged);
    case vellum::SkipReason::kCutShort: return vellum::NotWholeText(vellum::DrawingRead::kCutShort);
    case vellum::SkipReason::kTooLarge: return vellum::SizeRefusalText(reason.size);
    case vellum::SkipReason::kUnreadable: break;
    }
    // Zero has to be caught before wxSysErrorMsgStr, which takes 0 to mean the last system error
    // and could then name an unrelated one.
    if (reason.error == 0) return _("the file cannot be read as a drawing");
    if (reason.error == ENOENT) return _("the file is missing");
    return wxString::Format(_("the file cannot be read: %s"), wxSysErrorMsgStr(reason.error));
}

// The entries the job skipped, each with its reason; empty when none was. They stay on the list.
wxString SkippedMessage(const vellum::PlotJobResult& result, const std::vector<PlotItem>& items)
{
    if (result.skipped.empty()) return wxString();
    wxString message = _("These entries were not plotted and stay on the plot list:");
    // skipped and skipReasons run in parallel, and skipped holds indexes into items: with skipped
    // = {2} the line is made from items[2].path and skipReasons[0].
    for (size_t i = 0; i < result.skipped.size(); ++i) {
        const std::string& path = items[result.skipped[i]].path;
        const wxString name = vellum::ShownFileName(wxFileName(wxString(path.c_str(), *wxConvFileName)).GetFullName());
        message += "\n" + wxString::Format(_("%s: %s"), name, SkipText(result.skipReasons[i]));
    }
    return message;
}

// The parts that are not empty, a blank line between them.
wxString JoinParts(std::initializer_list<wxString> parts)
{
    wxString message;
    for (const wxString& part : parts) {
        if (part.empty()) continue;
        // The separator goes in only once there is text before it, so {"", "B"} gives just "B" and
        // {"A", "", "B"} gives one blank line, not two.
        if (!message.empty()) message += "\n\n";
        message += part;
    }
    return message;
}

// The encoding of these texts is not known here; wxConvWhateverWorks tries several, where one
// failed conversion would leave an empty string.
wxString FromSystem(const std::string& text) { return wxString(text.c_str(), wxConvWhateverWorks); }

// The reason of a failure in the operator's language where it is one of our own.
wxString ReasonText(const vellum::ChannelFailure& failure)
{
    using vellum::FileChannel;
    using vellum::NetworkChannel;
    if (failure.error == EBUSY) return _("in use by another program");
    const std::string& detail = failure.detail;
    // The detail is matched only when there is no system error number; otherwise the failure's own
    // Reason() is shown.
    if (failure.error == 0) {
        if (detail == FileChannel::kBusyText) return _("another run is writing this plot file");
        if (detail == FileChannel::kGaveUpText) return _("gave up waiting for it to take the plot");
        if (detail == vellum::kPlotFileIsADrawing) return _("it is one of the drawings to plot");
        // The match is on the exact text: any other wording falls through to the last line and is
        // shown untranslated.
        if (detail == "nobody reads from it") return _("nobody reads from it");
        const std::string notConfirmed = NetworkChannel::kNotConfirmed;
        // Searching back from position 0 can match only at the start, so this is a prefix test.
        // What follows the prefix is kept: kNotConfirmed plus ": timeout" gives the translated
        // sentence plus ": timeout".
        if (detail.rfind(notConfirmed, 0) == 0)
            return _("the plotter did not confirm it took the job") + FromSystem(detail.substr(notConfirmed.size()));
    }
    return FromSystem(failure.Reason());
}

// "device: reason", with the group to join when the system refused access.
wxString Why(const vellum::ChannelFailure& failure)
{
    wxString text = FromSystem(failure.device) + ": " + ReasonText(failure);
    // The owning group is looked up only after a refusal of access; an empty name leaves the hint
    // out.
    const std::string group = failure.AccessDenied() ? failure.OwningGroup() : std::string();
    if (!group.empty())
        text += "\n\n" +
                wxString::Format(_("Your user needs to be a member of the group \"%s\" to use it."), FromSystem(group));
    return text;
}

// Where to start again: the first block the plotter may lack.
wxString StoppedText(const vellum::PlotJobResult& result)
{
    // The block number is printed as it stands, with no 1 added, so it has to count from 1 as the
    // list's block range does.
    return wxString::Format(_("The plot stopped at block %d of %s. That file and the ones after "
                              "it stay on the plot list: set its block range to begin at that "
                              "block to go on from there."),
                            result.stoppedBlock, vellum::ShownFileName(result.stoppedPath));
}

// What the operator is told when a plot to the plotter did not end well; empty when it did.
wxString PlotFailureMessage(const vellum::PlotJobResult& result)
{
    using vellum::PlotOutcome;
    wxString message;
    // A failed open or a failed line returns its full message here. A failed first command goes
    // on, because the end commands may have failed as well and are then reported below it.
    switch (result.outcome) {
    case PlotOutcome::kOpenFailed:
        return wxString::Format(_("Cannot open the plotter port.\n\n%s"), Why(result.failure));
    case PlotOutcome::kInitFailed:
        message =
            wxString::Format(_("The plotter on %s did not take the first command."), FromSystem(result.failure.device));
        break;
    case PlotOutcome::kChannelFailed:
        message = wxString::Format(_("The plotter line failed.\n\n%s"), Why(result.failure));
        if (!result.stoppedPath.empty()) message += "\n\n" + StoppedText(result);
        return message;
    default: break;
    }
    if (result.end == vellum::EndOutcome::kAbandoned || result.end == vellum::EndOutcome::kFailed) {
        if (!message.empty()) message += "\n\n";
        message += wxString::Format(_("The end commands did not reach the plotter on %s. It may still have its pen "
                                      "down."),
                                    FromSystem(result.failure.device));
        if (result.failure.Failed()) message += "\n\n" + Why(result.failure);
        // The restart hint is added here only for a job that otherwise counts as done; a failed
        // line has already added its own above.
        if (result.outcome == PlotOutcome::kDone && !result.stoppedPath.empty())
            message += "\n\n" + StoppedText(result);
    }
    return message;
}

} // namespace

namespace vellum {

wxString DevicePlotMessage(const PlotJobResult& result, const std::vector<PlotItem>& items)
{
    return JoinParts({PlotFailureMessage(result), SkippedMessage(result, items)});
}

wxString FilePlotMessage(const PlotJobResult& result, const std::vector<PlotItem>& items)
{
    // An open or write failure returns alone: entries skipped in the same job are not listed with
    // it.
    if (result.outcome == PlotOutcome::kOpenFailed) return _("Open file error!") + "\n\n" + Why(result.failure);
    if (result.outcome == PlotOutcome::kWriteFailed)
        return _("Write file error! The plot file was not replaced.") + "\n\n" + Why(result.failure);
    return SkippedMessage(result, items);
}

} // namespace vellum
