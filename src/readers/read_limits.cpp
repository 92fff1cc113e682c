/*
 * Builds the two refusals a read can end with and words them for the caller; a PointBudget that
 * runs out throws from here with the same wording.
 */
#include "readers/read_limits.h"

namespace vellum {

ReadRefusal TooLarge(uint64_t points, Asked asked) { return ReadRefusal{ReadRefusal::Kind::kTooLarge, points, asked}; }

ReadRefusal TooDeep() { return ReadRefusal{ReadRefusal::Kind::kTooDeep, 0, Asked::kExactly}; }

std::string RefusalText(const ReadRefusal& refusal)
{
    switch (refusal.kind) {
    case ReadRefusal::Kind::kNone: break;
    case ReadRefusal::Kind::kTooLarge: {
        const char* bound = refusal.asked == Asked::kAtLeast    ? "at least "
                            : refusal.asked == Asked::kMoreThan ? "more than "
                                                                : "";
        return std::string("too large: the file asks for ") + bound + std::to_string(refusal.points) + " points";
    }
    case ReadRefusal::Kind::kTooDeep: return "nested deeper than " + std::to_string(kMaxNesting);
    }
    return std::string();
}

// Reports the whole budget, not the count that overran it: at the default allowance a file of 1000
// bytes gives 4194304 + 16000, "more than 4210304 points".
void PointBudget::Refuse() const { throw ReadRefused(TooLarge(total, Asked::kMoreThan)); }

} // namespace vellum
