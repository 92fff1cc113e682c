#pragma once
// Whole commands onto a channel. A command the channel took only in part is owed: its retry (the
// same text) continues from the first byte not yet delivered, and a different text first finishes
// the broken one, so the plotter never reads two commands run together. On a channel with a queue
// the last commands handed over are kept, so that a discard can tell which command it cut.
#include "output/channel.h"
#include "output/clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace vellum {

class CommandStream {
public:
    // yieldEvents, when set, is called while a write waits, so a GUI can process its events.
    CommandStream(Clock& clock, std::function<void()> yieldEvents);

    // Forgets everything: nothing owed, handed or remembered, and no channel.
    void Reset();
    // Sends onto channel, just opened, from now on.
    void Begin(Channel& channel);
    // The channel is closed: nothing more is sent. What was handed stays counted.
    void End() { channel = nullptr; }

    // Delivers one command. A channel that is not ready costs a pause of up to kNotReadyPauseMs
    // and false; false at once without a channel or on a failed one.
    bool Send(std::string_view text);
    // Drops what the channel still queues and answers how many bytes that was; a command the drop
    // cut in two is owed, so the next Send completes it first.
    size_t Discard();
    // Waits at most ms for the queued bytes to reach the plotter.
    ChannelAnswer::Kind Drain(uint32_t ms);
    // How long the channel has taken nothing (since the last byte it took, or since Begin).
    uint64_t HeldMs() const;
    // Bytes the channel took since Reset, less those a Discard dropped.
    uint64_t BytesHanded() const { return handedBytes; }

    static constexpr uint32_t kNotReadyPauseMs = 100;
    static constexpr int kWritePasses = 10;
    static constexpr uint32_t kWritePassMs = 100;

private:
    // Bytes of out the channel took, in up to kWritePasses passes; less than all when it held
    // or failed.
    size_t Deliver(std::string_view out);
    // Keeps the commands whose bytes may still wait in the queue, for Discard.
    void Remember(std::string_view text, size_t handed, bool continuesLast);

    Clock& clock;
    std::function<void()> yieldEvents;
    Channel* channel = nullptr;

    // A command the channel took only in part, and the bytes of it still owed.
    std::string pendingText;
    std::string pendingRest;
    uint64_t lastTakenMs = 0;
    uint64_t handedBytes = 0;

    // The last commands handed to a queueing channel and how much of each it took.
    struct Handed {
        std::string text;
        size_t handed;
    };
    std::deque<Handed> recent;
    size_t recentBytes = 0;
};

} // namespace vellum
