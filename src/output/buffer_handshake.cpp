#include "output/buffer_handshake.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellum {
namespace {

constexpr char kEnq = 0x05;
constexpr char kAck = 0x06;
constexpr std::string_view kBufferQuery = "\x1b.B";
constexpr std::string_view kAbortGraphics = "\x1b.K";

// Bytes a plotter may send between answers that mean nothing: line ends and flow characters.
bool Filler(char c) { return c == '\r' || c == '\n' || c == ' ' || c == 0x11 || c == 0x13; }

} // namespace

bool ParseBufferHandshake(const std::string& name, BufferHandshake& out)
{
    for (BufferHandshake h : {BufferHandshake::kNone, BufferHandshake::kBufferQuery, BufferHandshake::kEnqAck}) {
        if (name == BufferHandshakeName(h)) {
            out = h;
            return true;
        }
    }
    return false;
}

const char* BufferHandshakeName(BufferHandshake handshake)
{
    switch (handshake) {
    case BufferHandshake::kBufferQuery: return "buffer-query";
    case BufferHandshake::kEnqAck: return "enq-ack";
    case BufferHandshake::kNone: break;
    }
    return "none";
}

HandshakeChannel::HandshakeChannel(std::unique_ptr<Channel> l, AnswerReader r, BufferHandshake m, int baud, Clock& clk)
    : Channel(l->Device()), line(std::move(l)), read(std::move(r)), mode(m), baudRate(std::max(baud, 1)), clock(clk)
{}

HandshakeChannel::~HandshakeChannel() { Close(); }

ChannelAnswer HandshakeChannel::Mirror()
{
    if (line && line->HasFailed()) failure = line->Failure();
    if (!HasFailed()) return Fail(EIO, "the line failed");
    return ChannelAnswer::Failed();
}

bool HandshakeChannel::IsReady()
{
    if (HasFailed()) return false;
    const bool ready = line->IsReady();
    if (line->HasFailed()) Mirror();
    return ready;
}

void HandshakeChannel::WaitReady(uint32_t ms)
{
    if (HasFailed()) return;
    line->WaitReady(ms);
    if (line->HasFailed()) Mirror();
}

void HandshakeChannel::Start()
{
    started = true;
    // An answer left over from an earlier session would be taken for ours.
    char drop[256];
    for (int i = 0; i < 64 && read(drop, sizeof drop, 0) > 0; ++i) {}
    if (mode == BufferHandshake::kEnqAck) control += "\x1b.H" + std::to_string(kEnqBlock) + ";5;6:";
}

bool HandshakeChannel::PushControl(uint32_t ms)
{
    if (control.empty()) return true;
    const ChannelAnswer answer = line->Write(control, ms);
    if (answer.kind == ChannelAnswer::kFailed) {
        Mirror();
        return false;
    }
    control.erase(0, answer.taken);
    return control.empty();
}

void HandshakeChannel::Ask()
{
    control += mode == BufferHandshake::kEnqAck ? std::string(1, kEnq) : std::string(kBufferQuery);
    asked.push_back(written);
    ++askedCount;
    // The question waits behind the queued bytes; the answer comes once they have gone out.
    const uint64_t lineMs = (static_cast<uint64_t>(line->Queued() + control.size()) * 10000) / baudRate;
    answerDueMs = clock.NowMs() + kAnswerMs + lineMs;
}

void HandshakeChannel::Answered(int64_t room)
{
    if (asked.empty()) return; // nobody asked: not ours to act on
    // The answer counts the bytes written before its question; those written since are taken
    // from it. Answers come in the order of the questions, so a late one is still right, and one
    // attributed to an older question (a question lost on the line) errs on the safe side.
    const int64_t left = room - static_cast<int64_t>(written - asked.front());
    asked.pop_front();
    largestAnswer = std::max(largestAnswer, room);
    // Every answer, so reckoned, is no more than the room there is now: the larger one holds.
    allowance = std::max(allowance, left);
    // A plotter that plots slower than the line frees a few bytes at a time; giving it a pause
    // (longer while it stays full) keeps the questions from taking the line over.
    const int64_t least = std::max<int64_t>(1, std::min<int64_t>(kLeastRoom, largestAnswer / 4));
    if (left >= least) {
        fullPauseMs = kFullPauseMs;
        return;
    }
    nextAskMs = clock.NowMs() + fullPauseMs;
    fullPauseMs = std::min(fullPauseMs * 2, kMaxFullPauseMs);
}

void HandshakeChannel::MaybeAsk()
{
    const uint64_t now = clock.NowMs();
    if (!asked.empty()) {
        if (now >= answerDueMs) Ask(); // overdue: the question or its answer was lost
        return;
    }
    if (now < nextAskMs) return;
    // A buffer query goes out once half the room is used, so its answer is back before the line
    // runs dry; ENQ waits for the block to be sent.
    const int64_t early = mode == BufferHandshake::kBufferQuery ? largestAnswer / 2 : 0;
    if (allowance <= early) Ask();
}

void HandshakeChannel::Garble()
{
    ++garbled;
    if (!asked.empty()) asked.pop_front();
    nextAskMs = 0;
}

void HandshakeChannel::TakeLine(std::string_view text)
{
    while (!text.empty() && Filler(text.front())) text.remove_prefix(1);
    while (!text.empty() && Filler(text.back())) text.remove_suffix(1);
    if (text.empty()) return;
    int64_t room = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || room > (int64_t(1) << 40)) return Garble();
        room = room * 10 + (c - '0');
    }
    Answered(room);
}

void HandshakeChannel::Hear(uint32_t ms)
{
    char buffer[256];
    const long n = read(buffer, sizeof buffer, ms);
    if (n < 0) {
        Mirror();
        return;
    }
    for (long i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (mode == BufferHandshake::kEnqAck) {
            if (c == kAck)
                Answered(static_cast<int64_t>(kEnqBlock));
            else if (!Filler(c))
                Garble();
        } else if (c == '\r' || c == '\n') {
            TakeLine(heard);
            heard.clear();
        } else if (heard.size() < 64) {
            heard += c;
        } else {
            // No answer is this long: what came is noise.
            heard.clear();
            Garble();
        }
    }
}

ChannelAnswer HandshakeChannel::Write(std::string_view bytes, uint32_t ms)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    if (!started) Start();
    const uint64_t deadline = clock.NowMs() + ms;
    for (;;) {
        const uint64_t now = clock.NowMs();
        const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
        const bool pushed = PushControl(left);
        if (HasFailed()) return ChannelAnswer::Failed();
        if (pushed) {
            Hear(0);
            if (HasFailed()) return ChannelAnswer::Failed();
            if (allowance > 0) {
                const size_t most = std::min(bytes.size(), static_cast<size_t>(allowance));
                const ChannelAnswer answer = line->Write(bytes.substr(0, most), left);
                if (answer.kind == ChannelAnswer::kFailed) return Mirror();
                allowance -= static_cast<int64_t>(answer.taken);
                written += answer.taken;
                // Asked right behind the data, so the answer is on its way while the line still
                // carries it.
                MaybeAsk();
                PushControl(0);
                if (HasFailed()) return ChannelAnswer::Failed();
                return answer;
            }
            // A garbled answer is asked again at once, a missing one once it is overdue.
            const size_t before = asked.size();
            MaybeAsk();
            if (asked.size() > before) continue;
        }
        if (clock.NowMs() >= deadline) return ChannelAnswer::NotReady();
        Hear(std::min<uint32_t>(kLookAgainMs, static_cast<uint32_t>(deadline - clock.NowMs())));
        if (HasFailed()) return ChannelAnswer::Failed();
    }
}

size_t HandshakeChannel::Discard()
{
    if (HasFailed() || !started) return 0;
    // The system's queue is left to go: all of it fits into the plotter, which ESC.K then empties.
    control += kAbortGraphics;
    PushControl(kAnswerMs);
    allowance = 0;
    return static_cast<size_t>(written);
}

ChannelAnswer HandshakeChannel::Drain(uint32_t ms)
{
    if (HasFailed()) return ChannelAnswer::Failed();
    if (!PushControl(ms)) return HasFailed() ? ChannelAnswer::Failed() : ChannelAnswer::NotReady();
    const ChannelAnswer answer = line->Drain(ms);
    if (answer.kind == ChannelAnswer::kFailed) return Mirror();
    return answer;
}

size_t HandshakeChannel::Queued() { return HasFailed() || !line ? 0 : line->Queued() + control.size(); }

std::optional<size_t> HandshakeChannel::InFlight() { return line ? line->InFlight() : std::nullopt; }

size_t HandshakeChannel::QueueLimit() const { return line ? line->QueueLimit() : 0; }

bool HandshakeChannel::Close()
{
    if (!line) return !HasFailed();
    const bool ok = line->Close();
    if (line->HasFailed()) failure = line->Failure();
    line.reset();
    return ok && !HasFailed();
}

} // namespace vellum
