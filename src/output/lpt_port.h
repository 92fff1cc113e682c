#pragma once
// The parallel output channel: finds the ports by probing the classic base addresses, reserves the
// chosen one and sends each byte as two 4-bit halves, each confirmed on the acknowledge line within
// a time-out. Failures go to the debug trace and raise PortFailure; a time-out is a false result.
#include "output/clock.h"
#include "output/port_bus.h"
#include "output/port_failure.h"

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
    // bytes that went out before it) or for null data. A byte waits at most waitMs (and never
    // longer than the handshake time-out) before the call gives up on it. A byte whose handshake
    // timed out after a half was taken is resumed where it stopped when it is written again, so
    // the receiver never reads a half twice.
    bool WriteData(const uint8_t* data, size_t length, size_t* sent = nullptr, uint32_t waitMs = kTimeoutMs);
    bool DetectPort(uint16_t base);

    // Base addresses found by the last detection; entry i serves LPT i + 1.
    static const std::vector<uint16_t>& DetectedPorts();

    static constexpr uint32_t kTimeoutMs = 1000;

private:
    bool ProbeEcp(uint16_t base);
    bool ProbeEpp(uint16_t base);
    bool ProbeSpp(uint16_t base);
    void ClearEppTimeout(uint16_t base);
    bool WriteByteWithin(uint8_t value, uint32_t limitMs);
    // Polls the acknowledge line (status bit 6) until it reads level; false past limitMs, or at
    // once when the bus has failed.
    bool WaitAck(bool level, uint64_t t0, uint32_t limitMs);

    PortBus& bus;
    Clock& clock;
    int lptNumber = 0;
    bool reserved = false;
    int portIndex = -1;
    uint32_t timeoutMs = kTimeoutMs;
    uint16_t baseAddress = 0;
    // The handshake step at which the last byte stopped (0: none pending), and that byte.
    int resumeStep = 0;
    uint8_t resumeValue = 0;
};

} // namespace vellum
