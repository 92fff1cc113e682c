#pragma once
// The plotter's own buffer handshakes over the data line, for plotters without hardware flow
// control (or a cable without its lines): the sender asks how much the plotter can take and never
// writes more, so a small buffer is kept full without being overrun.
//
//   buffer query   ESC.B           the plotter answers its free buffer bytes: "<decimal>\r"
//   ENQ/ACK        ESC.H<b>;5;6:   once, first: blocks of b bytes, ENQ 0x05, ACK 0x06
//                  ENQ (0x05)      before each block; the plotter answers ACK once a block fits
//   cancel         ESC.K           drops what the plotter buffered and the command it was reading
//
// ESC. sequences are acted on as they arrive and take no room in the plotter's buffer.
#include "output/channel.h"
#include "output/clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellum {

enum class BufferHandshake {
    kNone,
    kBufferQuery,
    kEnqAck
};

// "none", "buffer-query" or "enq-ack"; false for anything else.
bool ParseBufferHandshake(const std::string& name, BufferHandshake& out);
const char* BufferHandshakeName(BufferHandshake handshake);

// Takes what the plotter sent, waiting up to ms for its first byte: the count, 0 when nothing
// came, -1 when the line failed.
using AnswerReader = std::function<long(char* into, size_t most, uint32_t ms)>;

// A line whose own flow control is off, wrapped so that every write asks the plotter first. A
// plotter that does not answer holds the line (not ready) and is asked again; an answer that is
// not one is asked again at once; a failing line fails this channel with its reason.
class HandshakeChannel final : public Channel {
public:
    HandshakeChannel(std::unique_ptr<Channel> line, AnswerReader read, BufferHandshake mode, int baudRate,
                     Clock& clock);
    ~HandshakeChannel() override;

    bool IsReady() override;
    void WaitReady(uint32_t ms) override;
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    // Sends ESC.K: the plotter drops all it holds, so every byte handed over counts as dropped
    // and no command is owed.
    size_t Discard() override;
    ChannelAnswer Drain(uint32_t ms) override;
    size_t Queued() override;
    std::optional<size_t> InFlight() override;
    size_t QueueLimit() const override;
    bool Close() override;

    // Answers that were no answer (asked again) and questions asked, for the progress of tests.
    int Garbled() const { return garbled; }
    int Asked() const { return askedCount; }

    // ENQ/ACK block; it fits the smallest buffers these plotters have (60 bytes).
    static constexpr size_t kEnqBlock = 40;
    // How long a plotter may take to answer, beyond the line time of what is queued before the
    // question; then it is asked again.
    static constexpr uint32_t kAnswerMs = 500;
    static constexpr uint32_t kLookAgainMs = 10;
    // How long a plotter that answered "full" plots before it is asked again: doubled while it
    // stays full, up to the most.
    static constexpr uint32_t kFullPauseMs = 10;
    static constexpr uint32_t kMaxFullPauseMs = 160;
    // The least room worth writing into: a quarter of the largest answer, at most this.
    static constexpr int64_t kLeastRoom = 64;

private:
    // Sets up the plotter once, before the first byte of the plot: input left over from before is
    // dropped, and ENQ/ACK is told its block size.
    void Start();
    // Puts the question on the line, behind the data already queued.
    void Ask();
    // Asks when the room is running out and no question is on its way, or when one is overdue.
    void MaybeAsk();
    // Pushes control bytes not yet taken; false while some remain.
    bool PushControl(uint32_t ms);
    // Reads for up to ms and takes every complete answer.
    void Hear(uint32_t ms);
    void TakeLine(std::string_view text);
    // One answer to the oldest question: the plotter has room for bytes more.
    void Answered(int64_t room);
    void Garble();
    ChannelAnswer Mirror();

    std::unique_ptr<Channel> line;
    AnswerReader read;
    const BufferHandshake mode;
    const int baudRate;
    Clock& clock;

    bool started = false;
    std::string control;        // questions and device commands the line has not taken yet
    std::deque<uint64_t> asked; // for each unanswered question, the plot bytes written before it
    uint64_t written = 0;       // plot bytes handed to the line
    int64_t allowance = 0;      // plot bytes the plotter can still take
    uint64_t answerDueMs = 0;   // when the newest question is overdue
    uint64_t nextAskMs = 0;     // when a plotter that had no room is asked again
    uint32_t fullPauseMs = kFullPauseMs;
    int64_t largestAnswer = 0;
    std::string heard; // an answer not yet complete
    int garbled = 0;
    int askedCount = 0;
};

} // namespace vellum
