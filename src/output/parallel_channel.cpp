/*
 * Sends bytes through an open parallel port and turns the bus's access error into a channel
 * failure. Write reports just the bytes the port counted as sent, so the caller offers the rest
 * again; Drain has nothing to wait for, and Close also runs from the destructor.
 */
#include "output/parallel_channel.h"

namespace vellum {

ParallelChannel::ParallelChannel(std::shared_ptr<PortBus> b, std::unique_ptr<CLptPort> port, std::string device)
    : Channel(std::move(device)), bus(std::move(b)), lpt(std::move(port))
{}

ParallelChannel::~ParallelChannel() { Close(); }

ChannelAnswer ParallelChannel::Write(std::string_view bytes, uint32_t ms)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    size_t sent = 0;
    lpt->WriteData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &sent, ms);
    // Writes raise nothing: a port that went away shows in the bus's access error.
    if (bus->AccessError() != 0) return Fail(bus->AccessError());
    return sent > 0 ? ChannelAnswer::Taken(sent) : ChannelAnswer::NotReady();
}

ChannelAnswer ParallelChannel::Drain(uint32_t)
{
    return HasFailed() ? ChannelAnswer::Failed() : ChannelAnswer::Taken(0);
}

bool ParallelChannel::Close()
{
    // The port goes before this channel's share of the bus it was opened on. The null check lets
    // the destructor repeat an explicit Close.
    if (lpt) lpt->Close(); // never raises
    lpt.reset();
    bus.reset();
    return !HasFailed();
}

} // namespace vellum
