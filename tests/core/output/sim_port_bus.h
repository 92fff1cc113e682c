#pragma once
// A simulated parallel-port bus: ports of the three kinds at chosen base addresses, an access log,
// and a receiver on the data lines that answers the nibble handshake and collects the bytes.
#include "output/port_bus.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellum {

class SimPortBus final : public PortBus {
public:
    enum Kind {
        kSpp,
        kEpp,
        kEcp
    };
    struct Access {
        bool write;
        uint16_t port;
        uint8_t value;
        bool operator==(const Access& o) const { return write == o.write && port == o.port && value == o.value; }
    };

    // A port that answers at base; hasDevice says whether the system lists it as a device.
    void AddPort(uint16_t base, Kind kind, bool hasDevice = true);
    // Adds a listed device that answers at no address.
    void AddDeviceOnly() { deviceBases.push_back(0); }
    // Puts a receiver on the port at base; it listens while the port's device is reserved, as a
    // plotter on a claimed port would. It answers at most answerLimit halves (negative: all).
    void AttachReceiver(uint16_t base, long answerLimit = -1);
    void SetAnswerLimit(long answerLimit) { receiver.answerLimit = answerLimit; }
    const std::string& Received() const { return receiver.bytes; }

    void ClearLog() { log.clear(); }
    const std::vector<Access>& Log() const { return log; }
    // Registers that were touched at all, for "which addresses were probed" checks.
    bool Touched(uint16_t port) const;
    void FailReserve(bool fail) { reserveFails = fail; }
    // From now on every register access fails with error, as when the cable is pulled: reads
    // answer 0xFF, writes reach nothing, AccessError reports it. The accesses are still logged.
    // 0 mends the bus; the error already reported stays until the next reservation.
    void FailAccess(int error) { accessFailure = error; }

    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    bool HasDevice(int lptNumber) override
    {
        return lptNumber >= 1 && lptNumber <= static_cast<int>(deviceBases.size());
    }
    bool Reserve(int lptNumber) override;
    bool Release(int lptNumber) override;
    int LastError() const override { return lastError; }
    int AccessError() const override { return accessError; }

private:
    struct Port {
        Kind kind = kSpp;
        uint8_t data = 0;
        uint8_t status = 0x80;
        uint8_t control = 0x0E;
        uint8_t eppAddress = 0;
        uint8_t ecr = 0x15;
    };
    struct Receiver {
        uint16_t base = 0;
        bool attached = false;
        bool ack = true;
        long answered = 0;
        long answerLimit = -1;
        bool lowHalf = true;
        uint8_t low = 0;
        std::string bytes;
    };
    Port* Find(uint16_t port, uint16_t& offset);
    void OnData(uint8_t value);
    bool ReceiverListening() const;

    std::map<uint16_t, Port> ports;
    std::vector<Access> log;
    Receiver receiver;
    std::vector<uint16_t> deviceBases; // device lpt N answers at deviceBases[N - 1] (0: nowhere)
    std::vector<int> reserved;
    bool reserveFails = false;
    int lastError = 0;
    int accessFailure = 0;
    int accessError = 0;
};

} // namespace vellum
