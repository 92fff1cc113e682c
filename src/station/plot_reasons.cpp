/*
 * Puts skip reasons and channel failures into words, adding the system's error text or a hint on
 * access rights where there is one.
 */
#include "station/plot_reasons.h"

#include "model/plot_size.h"
#include "readers/read_limits.h"

#include <cstring>

namespace vellum {

std::string SkipText(const SkipReason& reason)
{
    switch (reason.why) {
    case SkipReason::kEmpty: return "the file holds no drawing";
    case SkipReason::kNoBlock: return "the drawing has no print block at this block size";
    case SkipReason::kChanged: return "the file changed while it was read";
    case SkipReason::kCutShort: return "the file is cut short";
    case SkipReason::kTooLarge: return RefusalText(reason.size);
    // Leaves the switch so that the details decide: a refusal by a read limit comes first, then an
    // error number of 0, which means the system reported nothing and strerror would have nothing
    // useful to say, and last the system's own reason.
    case SkipReason::kUnreadable: break;
    }
    if (reason.refused) return RefusalText(reason.refused);
    if (reason.error == 0) return "cannot read it as a drawing";
    return std::string("cannot read it: ") + std::strerror(reason.error);
}

std::string Why(const ChannelFailure& failure)
{
    std::string text = failure.device + ": " + failure.Reason();
    // Only refused access gets the hint; the group is named when the failure can tell it.
    if (failure.AccessDenied()) {
        const std::string group = failure.OwningGroup();
        text += group.empty() ? " (the user needs write access to it)"
                              : " (the user needs write access to it: membership of the group " + group + ")";
    }
    return text;
}

} // namespace vellum
