#pragma once
// The byte channel under the command writer: a plot file, a serial line or a parallel port (and
// a memory channel in tests). Every write gets one of three answers:
//
//   taken      the channel took n bytes (n > 0)
//   not ready  the line holds (flow control, a full queue, a time-out): try again later
//   failed     the device is gone or broke; Failure() says why, and nothing more will pass
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellum {

// Why a channel failed: the device as the operator knows it and the system's error number.
struct ChannelFailure {
    std::string device; // "/dev/ttyUSB0", "/dev/parport0", a plot file's path
    int error = 0;      // errno value; 0 when the failure has no system reason
    std::string detail; // what the system was asked, or a reason of our own when error is 0

    bool Failed() const { return error != 0 || !detail.empty(); }
    // The system's text for error, else detail.
    std::string Reason() const;
    // Whether the system refused access, and the group that owns the device (empty when unknown),
    // so the operator can be told which group to join.
    bool AccessDenied() const;
    std::string OwningGroup() const;
};

struct ChannelAnswer {
    enum Kind {
        kTaken,
        kNotReady,
        kFailed
    };
    Kind kind = kNotReady;
    size_t taken = 0;

    static ChannelAnswer Taken(size_t n) { return {kTaken, n}; }
    static ChannelAnswer NotReady() { return {kNotReady, 0}; }
    static ChannelAnswer Failed() { return {kFailed, 0}; }
};

class Channel {
public:
    virtual ~Channel() = default;

    // Whether the line may take bytes now; false while it holds and once the channel has failed.
    virtual bool IsReady() = 0;
    // Waits at most ms for the line to stop holding; returns early once it may take bytes.
    virtual void WaitReady(uint32_t ms) = 0;
    // Hands over what the channel takes of bytes now, waiting at most ms for room.
    virtual ChannelAnswer Write(std::string_view bytes, uint32_t ms) = 0;
    // Drops what still waits in the operating system's queue and answers how many of the bytes
    // handed over were dropped (the last ones), so the writer can complete a cut command.
    virtual size_t Discard() { return 0; }
    // The end of a job: waits at most ms for what was handed over to reach the device, as far as
    // the channel can tell (a network plotter closes its side once it has the job): taken (0)
    // once it has, not ready while the line holds, failed when the device broke or would not
    // confirm. Nothing is written after it.
    virtual ChannelAnswer Drain(uint32_t ms) = 0;
    // Bytes handed over that still wait in the operating system's queue.
    virtual size_t Queued() { return 0; }
    // Bytes handed over that may not have reached the device yet, where the system can count
    // them (after a failure, those it may have lost); empty where it cannot tell, as on a
    // pseudo-terminal, in a network plotter's buffers or behind a printer driver.
    virtual std::optional<size_t> InFlight() { return std::nullopt; }
    // The most bytes the channel lets wait in that queue; 0 for channels without one.
    virtual size_t QueueLimit() const { return 0; }
    // Releases the device. False when the last bytes could not be delivered (Failure() says why).
    virtual bool Close() = 0;
    // Ends a job that must not count: a plot file keeps the old file in place; other channels
    // simply close.
    virtual void Abandon() { Close(); }

    // Whether every later answer must be "failed".
    bool HasFailed() const { return failure.Failed(); }
    const ChannelFailure& Failure() const { return failure; }
    // The device as the operator knows it.
    const std::string& Device() const { return failure.device; }

protected:
    explicit Channel(std::string device) { failure.device = std::move(device); }
    // Records the failure (the first one stands) and answers "failed".
    ChannelAnswer Fail(int error, std::string detail = std::string());
    // For an Open tried again after a failed one.
    void ForgetFailure()
    {
        failure.error = 0;
        failure.detail.clear();
    }

    ChannelFailure failure;
};

} // namespace vellum
