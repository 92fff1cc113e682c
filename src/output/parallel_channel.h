#pragma once
// The parallel port as a byte channel. There is no queue: a byte is either through the handshake
// or not yet, and a time-out is only "not ready". A register access that fails means the port
// is gone.
#include "output/channel.h"
#include "output/lpt_port.h"
#include "output/port_bus.h"

#include <memory>

namespace vellum {

class ParallelChannel final : public Channel {
public:
    // lpt is open on bus; device names the port for the operator.
    ParallelChannel(std::shared_ptr<PortBus> bus, std::unique_ptr<CLptPort> lpt, std::string device);
    ~ParallelChannel() override;

    bool IsReady() override { return !HasFailed(); }
    void WaitReady(uint32_t) override {}
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    ChannelAnswer Drain(uint32_t) override;
    bool Close() override;

private:
    std::shared_ptr<PortBus> bus;
    std::unique_ptr<CLptPort> lpt;
};

} // namespace vellum
