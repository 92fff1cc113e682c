// The parallel ports of this machine through the kernel's ppdev driver. ppdev serves the data,
// status and control registers of a claimed port; the port is found by its base address as the
// kernel reports it. The EPP and ECP registers are not reachable this way and read as a floating bus.
#include "output/port_bus.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vellum {
namespace {

std::string DevicePath(int index) { return "/dev/parport" + std::to_string(index); }

// Base address of /dev/parport<index>, or -1.
long KernelBaseAddress(int index)
{
    std::ifstream in("/proc/sys/dev/parport/parport" + std::to_string(index) + "/base-addr");
    long base = -1;
    if (!(in >> base)) return -1;
    return base;
}

class PpdevBus final : public PortBus {
public:
    ~PpdevBus() override
    {
        for (auto& [index, port] : claimed) Unclaim(port.fd);
    }

    uint8_t Read(uint16_t port) override
    {
        int offset = 0;
        const int fd = FdFor(port, offset);
        unsigned char v = 0xFF;
        if (fd < 0) return v;
        const unsigned long request = offset == 0 ? PPRDATA : offset == 1 ? PPRSTATUS : PPRCONTROL;
        if (::ioctl(fd, request, &v) != 0) return 0xFF;
        return v;
    }

    void Write(uint16_t port, uint8_t value) override
    {
        int offset = 0;
        const int fd = FdFor(port, offset);
        if (fd < 0 || offset == 1) return; // status is read-only through ppdev
        unsigned char v = value;
        ::ioctl(fd, offset == 0 ? PPWDATA : PPWCONTROL, &v);
    }

    bool HasDevice(int lptNumber) override
    {
        const int fd = ::open(DevicePath(lptNumber - 1).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    bool Reserve(int lptNumber) override { return Claim(lptNumber - 1) >= 0; }

    bool Release(int lptNumber) override
    {
        auto it = claimed.find(lptNumber - 1);
        if (it == claimed.end()) {
            lastError = EINVAL;
            return false;
        }
        const bool ok = Unclaim(it->second.fd);
        claimed.erase(it);
        return ok;
    }

    int LastError() const override { return lastError; }

private:
    struct ClaimedPort {
        int fd;
        long base;
    };

    static bool Covers(long base, uint16_t port) { return base >= 0 && port >= base && port <= base + 2; }

    // The claimed descriptor of the port whose data, status or control register is at port.
    // Every register access of a plot comes here, so the ports already claimed are looked at
    // before the kernel's list is read.
    int FdFor(uint16_t port, int& offset)
    {
        for (const auto& [index, claim] : claimed) {
            if (!Covers(claim.base, port)) continue;
            offset = static_cast<int>(port - claim.base);
            return claim.fd;
        }
        for (int index = 0; index < 8; ++index) {
            const long base = KernelBaseAddress(index);
            if (!Covers(base, port)) continue;
            offset = static_cast<int>(port - base);
            return Claim(index);
        }
        return -1;
    }

    int Claim(int index)
    {
        auto it = claimed.find(index);
        if (it != claimed.end()) return it->second.fd;
        const int fd = ::open(DevicePath(index).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            lastError = errno;
            return -1;
        }
        // Exclusive: no other parport client may share the port while we hold it.
        if (::ioctl(fd, PPEXCL) != 0 || ::ioctl(fd, PPCLAIM) != 0) {
            lastError = errno;
            ::close(fd);
            return -1;
        }
        claimed[index] = ClaimedPort{fd, KernelBaseAddress(index)};
        return fd;
    }

    bool Unclaim(int fd)
    {
        ::ioctl(fd, PPRELEASE);
        if (::close(fd) != 0) {
            lastError = errno;
            return false;
        }
        return true;
    }

    std::map<int, ClaimedPort> claimed;
    int lastError = 0;
};

} // namespace

std::unique_ptr<PortBus> MakePpdevBus() { return std::make_unique<PpdevBus>(); }

} // namespace vellum
