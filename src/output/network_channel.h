#pragma once
// A network plotter as a byte channel: raw TCP to the one address the operator set (port 9100 on
// most plotters). The socket's send buffer is kept small, so a cancelled plot stops within a few
// kilobytes; a full buffer is a plotter that holds, and a reset, a refusal or an unreachable host
// is a failure with the system's reason. A job counts as delivered only once the plotter has
// closed its side after our end of the stream: its kernel acknowledging the bytes says nothing
// of whether the plotter itself ever read them.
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
    // Waits until the plotter has acknowledged every byte sent, then ends the stream and waits
    // for the plotter to close its side: taken once it has. A reset, or no close within
    // kConfirmLimitMs of the end of the stream, fails: the plotter did not confirm the job.
    ChannelAnswer Drain(uint32_t ms) override;
    size_t Queued() override;
    // Closes. False when the connection had failed or the plotter did not confirm the job.
    bool Close() override;

    static constexpr uint32_t kConnectTimeoutMs = 5000;
    // What the socket may hold unsent: a few kilobytes, a few seconds of a slow plotter at most.
    static constexpr int kSendBufferBytes = 4096;
    // How long a plotter may take to close its side once it has been sent everything: time to
    // read what waits in its own receive buffer.
    static constexpr uint32_t kConfirmLimitMs = 60000;
    static constexpr const char* kNotConfirmed = "the plotter did not confirm it took the job";

private:
    // Sets the failure from the socket's pending error, or from errno.
    ChannelAnswer FailFromSocket(int error);
    // A failure at the end of the job: the plotter did not confirm it, for the socket's reason.
    ChannelAnswer FailUnconfirmed(int error);
    // Waits at most ms for the plotter to close its side after the end of the stream.
    ChannelAnswer AwaitConfirmation(uint32_t ms);

    std::string host;
    int port;
    Clock& clock;
    int fd = -1;
    bool ended = false;     // our side of the stream is shut down
    uint64_t endedAtMs = 0; // when it was
    bool confirmed = false; // the plotter closed its side after it
};

} // namespace vellum
