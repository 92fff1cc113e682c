/*
 * Asks the system resolver for stream addresses of either IP family, frees the list unread and
 * turns a nonzero result into its message text.
 */
#include "output/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

namespace vellum {

std::string HostLookupFailure(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (r != 0) return ::gai_strerror(r);
    ::freeaddrinfo(found);
    return std::string();
}

} // namespace vellum
