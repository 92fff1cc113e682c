#pragma once
// Register access to the parallel ports, by absolute I/O address as the classic PC lays them out:
// data at the base, status at base + 1, control at base + 2, EPP address at base + 3, ECP extended
// control at base + 0x402. The ppdev bus serves real ports; the simulated bus serves tests.
#include <cstdint>
#include <memory>

namespace vellum {

class PortBus {
public:
    virtual ~PortBus() = default;
    // A register no port answers reads as 0xFF, like a floating bus.
    virtual uint8_t Read(uint16_t port) = 0;
    virtual void Write(uint16_t port, uint8_t value) = 0;
    // Whether the system has parallel port device lptNumber (1-based), without reserving it.
    virtual bool HasDevice(int lptNumber) = 0;
    // Reserves device lptNumber against other users; false when it cannot (errno-style code in LastError).
    virtual bool Reserve(int lptNumber) = 0;
    virtual bool Release(int lptNumber) = 0;
    virtual int LastError() const = 0;
    // errno of the last register access that failed on a port the bus holds (the device went
    // away: EIO, ENODEV, ENXIO...), 0 while all is well. A failed read also answers 0xFF, which looks
    // like a live but silent port, so a writer waiting on a line must ask here to tell the two
    // apart. It stays set until a device is reserved again.
    virtual int AccessError() const = 0;
};

// The ports of this machine through /dev/parport<N-1> (ppdev).
std::unique_ptr<PortBus> MakePpdevBus();

} // namespace vellum
