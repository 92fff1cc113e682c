#pragma once
// Whether a network plotter's host can be found, asked the way its channel asks when it opens.
#include <string>

namespace vellum {

// Empty when the resolver finds host; else the resolver's own reason ("Name or service not known").
std::string HostLookupFailure(const std::string& host);

} // namespace vellum
