#pragma once
// A network plotter as a byte channel: raw TCP to the one address the operator set (port 9100 on
// most plotters). The socket's send buffer is kept small, so a cancelled plot stops within a few
// kilobytes; a full buffer is a plotter that holds, and a reset, a refusal or an unreachable host
// is a failure with the system's reason.
#include "output/channel.h"
#include "output/clock.h"

namespace vellum {

class NetworkChannel final : public Channel {
public:
    NetworkChannel(std::string host, int port, Clock& clock);
    ~NetworkChannel() override;
    NetworkChannel(const NetworkChannel&) = delete;
    NetworkChannel& operator=(const NetworkChannel&) = delete;

    // Connects without blocking the caller for more than timeoutMs; false with Failure() set.
    bool Open(uint32_t timeoutMs = kConnectTimeoutMs);

    bool IsReady() override { return fd >= 0 && !HasFailed(); }
    void WaitReady(uint32_t) override {}
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    // Waits until the plotter has acknowledged every byte sent.
    ChannelAnswer Drain(uint32_t ms) override;
    size_t Queued() override;
    // Shuts down sending, then closes. False when the connection had failed.
    bool Close() override;

    static constexpr uint32_t kConnectTimeoutMs = 5000;
    // What the socket may hold unsent: a few kilobytes, a few seconds of a slow plotter at most.
    static constexpr int kSendBufferBytes = 4096;

private:
    // Sets the failure from the socket's pending error, or from errno.
    ChannelAnswer FailFromSocket(int error);

    std::string host;
    int port;
    Clock& clock;
    int fd = -1;
};

} // namespace vellum
