/*
 * Picks one sentence for the reason a drawing was refused and fills in its figure and the limit it
 * passed. The sentences are whole and translated one by one, so each language can order its words
 * freely.
 */
#include "ui/size_refusal_text.h"

#include <wx/intl.h>

namespace vellum {

wxString SizeRefusalText(const SizeRefusal& refusal)
{
    // Both numbers become text first, so the translated sentences hold only %s and no translator
    // has to keep a length modifier right. The cast makes the argument match %lld whatever integer
    // type the field has.
    const wxString figure = wxString::Format("%lld", static_cast<long long>(refusal.figure));
    const wxString limit = wxString::Format("%lld", static_cast<long long>(refusal.limit));
    switch (refusal.why) {
    case SizeRefusal::kExtent:
        return wxString::Format(_("too large to plot: the drawing spans %s units, more than the %s a plotter takes"),
                                figure, limit);
    case SizeRefusal::kBlocks:
        return wxString::Format(_("too large to plot: %s print blocks, more than the %s a plot may have"), figure,
                                limit);
    case SizeRefusal::kPaperLength:
        return wxString::Format(
            _("too large to plot: its blocks laid end to end take %s units of paper, more than the %s a plotter takes"),
            figure, limit);
    case SizeRefusal::kPaperWidth:
        return wxString::Format(
            _("too large to plot: its strips are %s units across, more than the %s a plotter takes"), figure, limit);
    case SizeRefusal::kPieces:
        // Counting stops past the limit: the figure is only the limit passed.
        return wxString::Format(_("too large to plot: its blocks cut its lines into more than %s pieces, the most a "
                                  "plot may have"),
                                limit);
    // The figure here includes the paper of the earlier entries, so a drawing that would fit alone
    // can still end up in this case.
    case SizeRefusal::kPaperAfterOthers:
        return wxString::Format(_("too large to plot after the entries before it: with theirs its blocks take %s "
                                  "units of paper, more than the %s a plotter takes"),
                                figure, limit);
    case SizeRefusal::kNone: break;
    }
    // No refusal gives an empty text. The switch has no default, so a compiler that warns of
    // unhandled enumerators can point out a new reason left without a sentence.
    return wxString();
}

} // namespace vellum
