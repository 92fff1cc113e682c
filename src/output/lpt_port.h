#pragma once
// The parallel output channel: finds the ports by probing the classic base addresses, reserves the
// chosen one and sends each byte as two 4-bit halves, each confirmed on the acknowledge line within
// a time-out. Failures go to the debug trace and raise PortFailure; a time-out is a false result.
#include "output/clock.h"
#include "output/port_bus.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellum {

class CLptPort {
public:
    // The first live object detects the ports on bus (and raises when the system has none); later
    // ones share its table. bus and clock must outlive every object.
    explicit CLptPort(PortBus& bus, Clock& clock = SystemClock());
    ~CLptPort();
    CLptPort(const CLptPort&) = delete;
    CLptPort& operator=(const CLptPort&) = delete;

    void Open(int lptNumber);
    void Close();
    bool IsOpen() const { return reserved; }

    // Sends the bytes in order; false at the first byte that times out (sent, when given, counts the
    // bytes that went out before it) or for null data.
    bool WriteData(const uint8_t* data, size_t length, size_t* sent = nullptr);
    bool WriteByte(uint8_t value);
    bool DetectPort(uint16_t base);

    // Base addresses found by the last detection; entry i serves LPT i + 1.
    static const std::vector<uint16_t>& DetectedPorts();

    static constexpr uint32_t kTimeoutMs = 1000;

private:
    bool ProbeEcp(uint16_t base);
    bool ProbeEpp(uint16_t base);
    bool ProbeSpp(uint16_t base);
    void ClearEppTimeout(uint16_t base);
    // Polls the acknowledge line (status bit 6) until it reads level; false past the time-out.
    bool WaitAck(bool level, uint64_t t0);

    PortBus& bus;
    Clock& clock;
    int lptNumber = 0;
    bool reserved = false;
    int portIndex = -1;
    uint32_t timeoutMs = kTimeoutMs;
    uint16_t baseAddress = 0;
};

} // namespace vellum
