#include "readers/read_limits.h"

namespace vellum {

std::string TooLargeReason(uint64_t points, bool more)
{
    return std::string("too large: the file asks for ") + (more ? "more than " : "") + std::to_string(points) +
           " points";
}

std::string TooDeepReason() { return "nested deeper than " + std::to_string(kMaxNesting); }

void PointBudget::Refuse() const { throw ReadRefused(TooLargeReason(total, true)); }

} // namespace vellum
