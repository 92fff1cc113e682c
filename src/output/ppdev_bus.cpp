// The parallel ports of this machine through the kernel's ppdev driver. ppdev serves the data,
// status and control registers of a claimed port; the port is found by its base address as the
// kernel reports it. The EPP and ECP registers are not reachable this way and read as a floating bus.
#include "output/port_bus.h"
#include "output/ppdev_system.h"

#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <utility>

namespace vellum {
namespace {

class PpdevBus final : public PortBus {
public:
    explicit PpdevBus(std::unique_ptr<PpdevSystem> system) : sys(std::move(system)) {}

    ~PpdevBus() override
    {
        for (auto& [index, port] : claimed) Unclaim(port.fd);
    }

    uint8_t Read(uint16_t port) override
    {
        int offset = 0;
        const int fd = FdFor(port, offset);
        uint8_t v = 0xFF;
        if (fd < 0) return v;
        const unsigned long request = offset == 0 ? PPRDATA : offset == 1 ? PPRSTATUS : PPRCONTROL;
        if (const int error = sys->Ioctl(fd, request, &v)) {
            accessError = error;
            return 0xFF;
        }
        return v;
    }

    void Write(uint16_t port, uint8_t value) override
    {
        int offset = 0;
        const int fd = FdFor(port, offset);
        if (fd < 0 || offset == 1) return; // status is read-only through ppdev
        uint8_t v = value;
        if (const int error = sys->Ioctl(fd, offset == 0 ? PPWDATA : PPWCONTROL, &v)) accessError = error;
    }

    bool HasDevice(int lptNumber) override
    {
        const int fd = sys->Open(lptNumber - 1);
        if (fd < 0) return false;
        sys->Close(fd);
        return true;
    }

    bool Reserve(int lptNumber) override
    {
        if (Claim(lptNumber - 1) < 0) return false;
        accessError = 0; // a new reservation starts with a clean record
        return true;
    }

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
    int AccessError() const override { return accessError; }

private:
    struct ClaimedPort {
        int fd;
        long base;
    };

    static bool Covers(long base, uint16_t port) { return base >= 0 && port >= base && port <= base + 2; }

    // Base address of /dev/parport<index>, or -1. The file holds more than one number on most
    // machines (the base and the ECP base); the first is the one we want.
    long KernelBaseAddress(int index)
    {
        const std::optional<std::string> text = sys->ReadBaseAddressFile(index);
        if (!text) return -1;
        std::istringstream in(*text);
        long base = -1;
        if (!(in >> base)) return -1;
        return base;
    }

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
        const int fd = sys->Open(index);
        if (fd < 0) {
            lastError = -fd;
            return -1;
        }
        // Exclusive: no other parport client may share the port while we hold it.
        int error = sys->Ioctl(fd, PPEXCL, nullptr);
        if (error == 0) error = sys->Ioctl(fd, PPCLAIM, nullptr);
        if (error != 0) {
            lastError = error;
            sys->Close(fd);
            return -1;
        }
        claimed[index] = ClaimedPort{fd, KernelBaseAddress(index)};
        return fd;
    }

    bool Unclaim(int fd)
    {
        sys->Ioctl(fd, PPRELEASE, nullptr);
        if (const int error = sys->Close(fd)) {
            lastError = error;
            return false;
        }
        return true;
    }

    std::unique_ptr<PpdevSystem> sys;
    std::map<int, ClaimedPort> claimed;
    int lastError = 0;
    int accessError = 0;
};

} // namespace

std::unique_ptr<PortBus> MakePpdevBus(std::unique_ptr<PpdevSystem> system)
{
    return std::make_unique<PpdevBus>(std::move(system));
}

std::unique_ptr<PortBus> MakePpdevBus() { return MakePpdevBus(MakeKernelPpdevSystem()); }

} // namespace vellum
