#include "readers/read_limits.h"

namespace vellum {

std::string TooLargeReason(uint64_t points, Asked asked)
{
    const char* bound = asked == Asked::kAtLeast ? "at least " : asked == Asked::kMoreThan ? "more than " : "";
    return std::string("too large: the file asks for ") + bound + std::to_string(points) + " points";
}

std::string TooDeepReason() { return "nested deeper than " + std::to_string(kMaxNesting); }

void PointBudget::Refuse() const { throw ReadRefused(TooLargeReason(total, Asked::kMoreThan)); }

} // namespace vellum
