#pragma once
// What the ppdev bus needs of the operating system: the kernel's base address of each parport, and
// the device node with its ioctls. Kept behind an interface so the bus can be tried on a fake machine.
#include "output/port_bus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vellum {

class PpdevSystem {
public:
    virtual ~PpdevSystem() = default;
    // Text of /proc/sys/dev/parport/parport<index>/base-addr; nothing when it is missing or unreadable.
    virtual std::optional<std::string> ReadBaseAddressFile(int index) = 0;
    // Opens /dev/parport<index> for reading and writing: a descriptor, or minus the errno.
    virtual int Open(int index) = 0;
    // ioctl(fd, request, arg); arg is null for the requests that take none. 0, or the errno.
    virtual int Ioctl(int fd, unsigned long request, uint8_t* arg) = 0;
    // 0, or the errno.
    virtual int Close(int fd) = 0;
};

// The real thing, on /proc, /dev and the system calls.
std::unique_ptr<PpdevSystem> MakeKernelPpdevSystem();

// The ppdev bus on the given system; MakePpdevBus() is this on MakeKernelPpdevSystem().
std::unique_ptr<PortBus> MakePpdevBus(std::unique_ptr<PpdevSystem> system);

} // namespace vellum
