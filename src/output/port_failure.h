#pragma once
// What the port classes raise when the system refuses a call or a port is not there: the system's
// error number, and the reason in words for when the system gave none.
#include <string>

namespace vellum {

struct PortFailure {
    int error = 0;      // errno value, 0 when the system gave none
    std::string detail; // what failed
};

} // namespace vellum
