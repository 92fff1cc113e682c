#include "output/channel.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vellum {
namespace {

// Whether this process already has gid among its groups, so joining it would change nothing.
bool AlreadyMember(gid_t gid)
{
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        for (const gid_t g : groups)
            if (g == gid) return true;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string ChannelFailure::Reason() const
{
    if (error == 0) return detail;
    // The system's "Device or resource busy" does not say that the cure is to close the other program.
    if (error == EBUSY) return "in use by another program";
    return std::strerror(error);
}

bool ChannelFailure::AccessDenied() const { return error == EACCES || error == EPERM; }

std::string ChannelFailure::OwningGroup() const
{
    // A device is refused by its own mode; a plot file (new or replaced) by the folder it is
    // written into, unless the old file itself is protected.
    struct stat st {};
    const bool exists = ::stat(device.c_str(), &st) == 0;
    const bool fileItself = exists && (!S_ISREG(st.st_mode) || ::access(device.c_str(), W_OK) != 0);
    if (!fileItself && ::stat(FolderOf(device).c_str(), &st) != 0) return std::string();
    // Only a group that may write, and that the user is not in yet, is worth joining.
    if (!(st.st_mode & S_IWGRP) || AlreadyMember(st.st_gid)) return std::string();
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
