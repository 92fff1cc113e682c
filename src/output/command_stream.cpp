#include "output/command_stream.h"

#include <algorithm>

namespace vellum {

CommandStream::CommandStream(Clock& c, std::function<void()> yield) : clock(c), yieldEvents(std::move(yield)) {}

void CommandStream::Reset()
{
    channel = nullptr;
    pendingText.clear();
    pendingRest.clear();
    recent.clear();
    recentBytes = 0;
    handedBytes = 0;
}

void CommandStream::Begin(Channel& opened)
{
    channel = &opened;
    lastTakenMs = clock.NowMs();
}

bool CommandStream::Send(std::string_view text)
{
    if (!channel || channel->HasFailed()) return false;
    if (!channel->IsReady()) {
        if (!channel->HasFailed()) channel->WaitReady(kNotReadyPauseMs);
        return false;
    }
    const bool retry = !pendingRest.empty() && text == pendingText;
    const size_t owed = retry ? 0 : pendingRest.size();
    std::string joined;
    if (owed > 0) joined = pendingRest + std::string(text);
    const std::string_view out = retry ? std::string_view(pendingRest) : owed > 0 ? std::string_view(joined) : text;
    const size_t delivered = Deliver(out);
    if (channel->QueueLimit() > 0) {
        // The owed rest belongs to the command remembered last; the new text is one of its own.
        if (retry || owed > 0) Remember(pendingText, std::min(delivered, retry ? delivered : owed), true);
        if (!retry && delivered > owed) Remember(text, delivered - owed, false);
    }
    if (delivered == out.size()) {
        pendingText.clear();
        pendingRest.clear();
        return true;
    }
    if (retry || delivered < owed) {
        pendingRest.erase(0, delivered);
    } else if (delivered > owed) {
        pendingText = std::string(text);
        pendingRest = pendingText.substr(delivered - owed);
    } else {
        // The broken command is complete and none of this one went out: nothing is owed.
        pendingText.clear();
        pendingRest.clear();
    }
    return false;
}

size_t CommandStream::Deliver(std::string_view out)
{
    size_t delivered = 0;
    for (int pass = 0; pass < kWritePasses && delivered < out.size(); ++pass) {
        const ChannelAnswer answer = channel->Write(out.substr(delivered), kWritePassMs);
        if (answer.kind == ChannelAnswer::kFailed) break;
        if (answer.taken > 0) {
            delivered += answer.taken;
            handedBytes += answer.taken;
            lastTakenMs = clock.NowMs();
        }
        if (delivered < out.size() && yieldEvents) yieldEvents();
    }
    return delivered;
}

void CommandStream::Remember(std::string_view text, size_t handed, bool continuesLast)
{
    if (continuesLast && !recent.empty()) {
        recent.back().handed += handed;
    } else {
        recent.push_back(Handed{std::string(text), handed});
    }
    recentBytes += handed;
    // Enough to cover the deepest queue the channel allows, and the command it may cut.
    while (recent.size() > 1 && recentBytes - recent.front().handed >= channel->QueueLimit()) {
        recentBytes -= recent.front().handed;
        recent.pop_front();
    }
}

size_t CommandStream::Discard()
{
    if (!channel) return 0;
    const size_t droppedBytes = channel->Discard();
    handedBytes -= std::min<uint64_t>(handedBytes, droppedBytes);
    size_t dropped = droppedBytes;
    if (dropped == 0) return 0;
    // Walk back over the commands whose bytes never reached the line.
    while (!recent.empty()) {
        Handed& last = recent.back();
        if (dropped < last.handed) {
            // The cut falls inside this command: the rest of it is owed.
            last.handed -= dropped;
            pendingText = last.text;
            pendingRest = last.text.substr(last.handed);
            break;
        }
        dropped -= last.handed;
        recent.pop_back();
        // Dropped from its first byte on: nothing of it reached the plotter and nothing is owed.
        pendingText.clear();
        pendingRest.clear();
        if (dropped == 0) break;
    }
    recent.clear();
    recentBytes = 0;
    return droppedBytes;
}

ChannelAnswer::Kind CommandStream::Drain(uint32_t ms)
{
    if (!channel) return ChannelAnswer::kFailed;
    const size_t before = channel->Queued();
    const ChannelAnswer answer = channel->Drain(ms);
    if (answer.kind == ChannelAnswer::kTaken || channel->Queued() < before) lastTakenMs = clock.NowMs();
    return answer.kind;
}

uint64_t CommandStream::HeldMs() const
{
    const uint64_t now = clock.NowMs();
    return now > lastTakenMs ? now - lastTakenMs : 0;
}

} // namespace vellum
