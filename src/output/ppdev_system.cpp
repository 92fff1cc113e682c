/*
 * Reaches parallel ports through the kernel's proc entries and device nodes, one request at a
 * time. Failures come back as values instead of exceptions. No descriptor is remembered here, so
 * whoever gets one from Open must hand it to Close.
 */
#include "output/ppdev_system.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vellum {
namespace {

class KernelPpdevSystem final : public PpdevSystem {
public:
    std::optional<std::string> ReadBaseAddressFile(int index) override
    {
        std::ifstream in("/proc/sys/dev/parport/parport" + std::to_string(index) + "/base-addr");
        if (!in) return std::nullopt;
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) return std::nullopt;
        return text;
    }

    int Open(int index) override
    {
        const int fd = ::open(("/dev/parport" + std::to_string(index)).c_str(), O_RDWR | O_CLOEXEC);
        // The sign tells the two apart: a missing node (ENOENT, 2) answers -2, a good open 0 or
        // more.
        return fd >= 0 ? fd : -errno;
    }

    int Ioctl(int fd, unsigned long request, uint8_t* arg) override
    {
        return ::ioctl(fd, request, arg) == 0 ? 0 : errno;
    }

    int Close(int fd) override { return ::close(fd) == 0 ? 0 : errno; }
};

} // namespace

std::unique_ptr<PpdevSystem> MakeKernelPpdevSystem() { return std::make_unique<KernelPpdevSystem>(); }

} // namespace vellum
