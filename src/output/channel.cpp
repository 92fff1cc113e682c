#include "output/channel.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

namespace vellum {

std::string ChannelFailure::Reason() const
{
    if (error == 0) return detail;
    return std::strerror(error);
}

bool ChannelFailure::AccessDenied() const { return error == EACCES || error == EPERM; }

std::string ChannelFailure::OwningGroup() const
{
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return std::string();
    const group* g = ::getgrgid(st.st_gid);
    return g && g->gr_name ? g->gr_name : std::string();
}

ChannelAnswer Channel::Fail(int error, std::string detail)
{
    if (!failure.Failed()) {
        failure.error = error;
        failure.detail = std::move(detail);
        // A failure without a system reason still has to read as one.
        if (error == 0 && failure.detail.empty()) failure.detail = "failed";
    }
    return ChannelAnswer::Failed();
}

} // namespace vellum
