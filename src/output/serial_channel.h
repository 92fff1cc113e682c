#pragma once
// The serial line as a byte channel. It keeps the operating system's output queue shallow, so a
// cancel can drop what is queued and a plotter that lowers DSR (which the kernel does not watch)
// receives at most the one command already on its way.
#include "output/channel.h"
#include "output/clock.h"
#include "output/serial_port.h"

#include <memory>

namespace vellum {

class SerialChannel final : public Channel {
public:
    // port is open with flowControl and baudRate; device names it for the operator.
    SerialChannel(std::unique_ptr<CSerialPort> port, std::string device, FlowControl flowControl, int baudRate,
                  Clock& clock);
    ~SerialChannel() override;

    bool IsReady() override;
    void WaitReady(uint32_t ms) override;
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    size_t Discard() override;
    ChannelAnswer Drain(uint32_t ms) override;
    size_t Queued() override;
    std::optional<size_t> InFlight() override;
    size_t QueueLimit() const override { return queueLimit; }
    bool Close() override;
    // What the plotter answered, waiting up to ms for its first byte: the count, 0 when nothing
    // came, -1 when the line failed.
    long Read(char* into, size_t most, uint32_t ms);

    // A quarter of a second of line time, so an XON finds bytes waiting to go at once, within
    // bounds that keep a cancel short on slow lines and a fast line fed.
    static size_t QueueLimitFor(int baudRate);
    // Longest single wait before looking at the line again.
    static constexpr uint32_t kLookAgainMs = 10;

private:
    // How many of wanted bytes the queue may take now.
    size_t Room(size_t wanted);
    ChannelAnswer FailFromPort(const PortFailure& raised);

    std::unique_ptr<CSerialPort> port;
    Clock& clock;
    const bool dsrFlow;
    const bool xonXoff;
    const size_t queueLimit;
    // The queue at its last count plus what was written since: what a line that breaks may lose.
    size_t uncounted = 0;
};

} // namespace vellum
