#include "output/serial_channel.h"

#include "output/debug_trace.h"

#include <algorithm>

namespace vellum {

SerialChannel::SerialChannel(std::unique_ptr<CSerialPort> p, std::string device, FlowControl flowControl, int baudRate,
                             Clock& clk)
    : Channel(std::move(device)), port(std::move(p)), clock(clk),
      dsrFlow(flowControl == FlowControl::kDsrRts || flowControl == FlowControl::kDsrDtr),
      xonXoff(flowControl == FlowControl::kXonXoff), queueLimit(QueueLimitFor(baudRate))
{}

SerialChannel::~SerialChannel() { Close(); }

size_t SerialChannel::QueueLimitFor(int baudRate)
{
    const long quarterSecond = static_cast<long>(baudRate) / 40; // ten bits a byte
    return static_cast<size_t>(std::clamp(quarterSecond, 256L, 4096L));
}

ChannelAnswer SerialChannel::FailFromPort(const PortFailure& raised)
{
    return Fail(raised.error, raised.error == 0 ? raised.detail : std::string());
}

bool SerialChannel::IsReady()
{
    if (HasFailed()) return false;
    try {
        return port->IsReady();
    } catch (const PortFailure& raised) {
        FailFromPort(raised);
        return false;
    }
}

void SerialChannel::WaitReady(uint32_t ms)
{
    for (uint32_t waited = 0; waited < ms; waited += kLookAgainMs) {
        const uint32_t step = std::min(kLookAgainMs, ms - waited);
        try {
            // An XOFF hold ends with room in the queue, which the system can tell us of at once.
            if (xonXoff)
                port->WaitWritable(step);
            else
                clock.SleepMs(step);
        } catch (const PortFailure& raised) {
            FailFromPort(raised);
            return;
        }
        if (IsReady() || HasFailed()) return;
    }
}

size_t SerialChannel::Room(size_t wanted)
{
    if (dsrFlow) {
        // The kernel sends on whatever DSR does: write only into an empty queue while DSR is up.
        SerialStatus status;
        port->GetStatus(status);
        if (status.dsrHold) return 0;
        if (port->OutputQueued() != 0) return 0;
        uncounted = 0;
        return wanted;
    }
    const long queued = port->OutputQueued();
    if (queued >= 0) uncounted = static_cast<size_t>(queued);
    const size_t limit = queueLimit;
    if (queued < 0 || static_cast<size_t>(queued) >= limit) return 0;
    return std::min(wanted, limit - static_cast<size_t>(queued));
}

ChannelAnswer SerialChannel::Write(std::string_view bytes, uint32_t ms)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    size_t taken = 0;
    try {
        const uint64_t start = clock.NowMs();
        while (taken < bytes.size()) {
            const size_t room = Room(bytes.size() - taken);
            const size_t n = room > 0 ? port->WriteNow(bytes.data() + taken, room) : 0;
            taken += n;
            uncounted += n;
            if (taken == bytes.size()) break;
            if (n > 0 && n == room) continue; // our own limit stopped us: look at the queue again
            const uint64_t waited = clock.NowMs() - start;
            if (waited >= ms) break;
            const uint32_t left = static_cast<uint32_t>(ms - waited);
            // A full system queue wakes us as soon as it has room; our own limits are looked at
            // again shortly.
            if (room > 0)
                port->WaitWritable(left);
            else
                clock.SleepMs(std::min(kLookAgainMs, left));
        }
    } catch (const PortFailure& raised) {
        return FailFromPort(raised);
    }
    return taken > 0 ? ChannelAnswer::Taken(taken) : ChannelAnswer::NotReady();
}

size_t SerialChannel::Discard()
{
    if (HasFailed()) return 0;
    try {
        // A line that cannot count its queue (a pseudo-terminal) is left alone: dropping an unknown
        // part of it could cut a command where nobody can complete it.
        if (port->OutputQueued() <= 0) return 0;
        const long dropped = port->DiscardOutput(!xonXoff);
        if (dropped >= 0) uncounted = 0;
        return dropped > 0 ? static_cast<size_t>(dropped) : 0;
    } catch (const PortFailure& raised) {
        FailFromPort(raised);
        return 0;
    }
}

ChannelAnswer SerialChannel::Drain(uint32_t ms)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    try {
        for (uint32_t waited = 0;; waited += kLookAgainMs) {
            const long queued = port->OutputQueued();
            if (queued >= 0) uncounted = static_cast<size_t>(queued);
            if (queued == 0) return ChannelAnswer::Taken(0);
            if (waited >= ms) return ChannelAnswer::NotReady();
            clock.SleepMs(std::min(kLookAgainMs, ms - waited));
        }
    } catch (const PortFailure& raised) {
        return FailFromPort(raised);
    }
}

size_t SerialChannel::Queued()
{
    if (HasFailed()) return 0;
    try {
        uncounted = static_cast<size_t>(std::max(0L, port->OutputQueued()));
        return uncounted;
    } catch (const PortFailure& raised) {
        FailFromPort(raised);
        return 0;
    }
}

long SerialChannel::Read(char* into, size_t most, uint32_t ms)
{
    if (HasFailed() || !port) return -1;
    try {
        return static_cast<long>(port->ReadNow(into, most, ms));
    } catch (const PortFailure& raised) {
        FailFromPort(raised);
        return -1;
    }
}

std::optional<size_t> SerialChannel::InFlight()
{
    if (!port || !port->CountsQueue()) return std::nullopt;
    if (HasFailed()) return uncounted;
    const size_t queued = Queued();
    return HasFailed() ? uncounted : queued;
}

bool SerialChannel::Close()
{
    if (port) port->Close(); // never raises
    port.reset();
    return !HasFailed();
}

} // namespace vellum
