#include "memory_channel.h"
#include "output/buffer_handshake.h"
#include "output/plot_job.h"
#include "output_fakes.h"
#include "support/drawing_builders.h"
#include "support/handshake_stream.h"

#include <gtest/gtest.h>

#include <cerrno>

using vellum::BufferHandshake;
using vellum::ChannelAnswer;
using vellum::HandshakeChannel;

namespace {

// A plotter without flow control at the end of an instant line: it answers ESC.B with its free
// room and ENQ with ACK once a block fits, plots bytesPerMs of its buffer each millisecond of the
// fake clock, drops its buffer on ESC.K, and counts every byte that arrived into a full buffer.
struct SimPlotter {
    FakeClock& clock;
    size_t buffer = 256;
    double bytesPerMs = 1e9;
    bool answering = true;
    size_t silentFromByte = SIZE_MAX;  // once so many bytes have come, it stops answering
    uint64_t silentForMs = UINT64_MAX; // for that long
    uint64_t silentSinceMs = 0;
    int garbleFirst = 0;               // so many answers come out as noise
    size_t writeFailsAfter = SIZE_MAX; // the line breaks once so many bytes have gone
    size_t readFailsAfter = SIZE_MAX;  // reading answers breaks once so many bytes have gone

    double buffered = 0;
    uint64_t plottedTo = 0;
    std::string received; // every byte, handshakes included
    std::string plotData; // the bytes that went into the buffer
    std::string out;      // answers not read yet
    size_t overruns = 0;
    size_t block = 0;
    int pendingEnq = 0;
    std::string escape; // an ESC. sequence being read

    explicit SimPlotter(FakeClock& c) : clock(c), plottedTo(c.now) {}

    void Plot()
    {
        const uint64_t now = clock.now;
        buffered = std::max(0.0, buffered - double(now - plottedTo) * bytesPerMs);
        plottedTo = now;
        while (pendingEnq > 0 && double(buffer) - buffered >= double(block)) {
            --pendingEnq;
            Answer("\x06");
        }
    }
    bool Silent()
    {
        if (!answering) return true;
        if (received.size() < silentFromByte) return false;
        if (silentSinceMs == 0) silentSinceMs = clock.now;
        return clock.now - silentSinceMs < silentForMs;
    }
    void Answer(const std::string& text)
    {
        if (Silent()) return;
        out += garbleFirst-- > 0 ? std::string("1x?\r") : text;
    }
    void Receive(std::string_view bytes)
    {
        Plot();
        received.append(bytes);
        for (const char c : bytes) {
            if (!escape.empty()) {
                escape += c;
                if (escape.size() == 3 && c == 'B') Answer(std::to_string(size_t(double(buffer) - buffered)) + "\r");
                if (escape.size() == 3 && c == 'K') buffered = 0;
                if (escape.size() >= 3 && escape[2] == 'H' && c == ':') block = size_t(std::atol(escape.c_str() + 3));
                if (escape.size() == 3 && escape[2] != 'H') escape.clear();
                if (!escape.empty() && escape[2] == 'H' && c == ':') escape.clear();
            } else if (c == 0x1b) {
                escape = "\x1b";
            } else if (c == 0x05) {
                if (Silent()) continue;
                ++pendingEnq;
            } else if (buffered + 1 > double(buffer)) {
                ++overruns;
            } else {
                buffered += 1;
                plotData += c;
            }
        }
        Plot();
    }
    // What the plotter sent, waiting up to ms for it in steps of a millisecond.
    long Read(char* into, size_t most, uint32_t ms)
    {
        if (received.size() >= readFailsAfter) return -1;
        for (uint32_t waited = 0; out.empty() && waited < ms; ++waited) {
            clock.SleepMs(1);
            Plot();
        }
        const size_t n = std::min(most, out.size());
        out.copy(into, n);
        out.erase(0, n);
        return long(n);
    }
};

// The line to the simulated plotter: it takes everything at once, or fails after failAfter bytes.
class SimLine final : public vellum::Channel {
public:
    explicit SimLine(SimPlotter& p) : Channel("/dev/ttyUSB0"), plotter(p) {}
    bool IsReady() override { return !HasFailed(); }
    void WaitReady(uint32_t) override {}
    ChannelAnswer Write(std::string_view bytes, uint32_t) override
    {
        if (HasFailed()) return ChannelAnswer::Failed();
        if (plotter.received.size() + bytes.size() > plotter.writeFailsAfter) return Fail(EIO);
        plotter.Receive(bytes);
        return ChannelAnswer::Taken(bytes.size());
    }
    ChannelAnswer Drain(uint32_t) override { return HasFailed() ? ChannelAnswer::Failed() : ChannelAnswer::Taken(0); }
    size_t QueueLimit() const override { return 256; }
    bool Close() override { return !HasFailed(); }

private:
    SimPlotter& plotter;
};

std::unique_ptr<HandshakeChannel> MakeChannel(SimPlotter& plotter, BufferHandshake mode)
{
    auto made = std::make_unique<SimLine>(plotter);
    return std::make_unique<HandshakeChannel>(
        std::move(made), [&plotter](char* into, size_t most, uint32_t ms) { return plotter.Read(into, most, ms); },
        mode, 9600, plotter.clock);
}

// Writes all of text as the command writer would: again and again until it is taken.
void WriteAll(vellum::Channel& channel, std::string_view text)
{
    for (int tries = 0; !text.empty() && tries < 10000; ++tries) {
        const ChannelAnswer answer = channel.Write(text, 100);
        ASSERT_NE(answer.kind, ChannelAnswer::kFailed);
        text.remove_prefix(answer.taken);
    }
    ASSERT_TRUE(text.empty());
}

TEST(HandshakeChannel, BufferQueryWritesNoMoreThanTheAnswerAndAsksAgainAfterAFullOne)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = 8;
    auto channel = MakeChannel(plotter, BufferHandshake::kBufferQuery);
    WriteAll(*channel, "PD1,2;PD3,4;");
    // Asked, answered 8; asked behind the data, answered 0; asked after a pause, answered 8; and
    // asked again once half of that room is used.
    EXPECT_EQ(plotter.received, "\x1b.BPD1,2;PD\x1b.B\x1b.B3,4;\x1b.B");
    EXPECT_EQ(plotter.overruns, 0u);
    EXPECT_EQ(channel->Garbled(), 0);
}

TEST(HandshakeChannel, EnqAckSetsItsBlockFirstAndSendsABlockPerAck)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = 100;
    auto channel = MakeChannel(plotter, BufferHandshake::kEnqAck);
    const std::string data(100, 'x');
    WriteAll(*channel, data);
    EXPECT_EQ(plotter.received,
              "\x1b.H40;5;6:\x05" + data.substr(0, 40) + "\x05" + data.substr(40, 40) + "\x05" + data.substr(80));
    EXPECT_EQ(plotter.overruns, 0u);
}

TEST(HandshakeChannel, GarbledAnswerIsAskedAgain)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.garbleFirst = 2;
    auto channel = MakeChannel(plotter, BufferHandshake::kBufferQuery);
    WriteAll(*channel, "PD1,2;");
    EXPECT_EQ(plotter.received, "\x1b.B\x1b.B\x1b.BPD1,2;");
    EXPECT_EQ(channel->Garbled(), 2);
}

TEST(HandshakeChannel, PlotterThatDoesNotAnswerHoldsAndIsAskedAgain)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.answering = false;
    auto channel = MakeChannel(plotter, BufferHandshake::kBufferQuery);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(channel->Write("PD1,2;", 100).kind, ChannelAnswer::kNotReady);
    EXPECT_EQ(plotter.plotData, "");
    // Three seconds held: asked about every half second, not at the line's pace.
    EXPECT_GE(channel->Asked(), 4);
    EXPECT_LE(channel->Asked(), 8);
    EXPECT_TRUE(channel->IsReady());
}

TEST(HandshakeChannel, LateAnswersCountOnlyTheRoomLeftAfterTheBytesWrittenSince)
{
    // The plotter is silent for a while, so questions pile up; once it answers, each late answer
    // is taken against the bytes written after its question and the buffer never overflows.
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = 64;
    plotter.bytesPerMs = 0.05;
    plotter.silentFromByte = 0;
    plotter.silentForMs = 2000;
    auto channel = MakeChannel(plotter, BufferHandshake::kBufferQuery);
    const std::string data(400, 'y');
    WriteAll(*channel, data);
    EXPECT_EQ(plotter.plotData, data);
    EXPECT_EQ(plotter.overruns, 0u);
}

// Keeps how long the plotter was held at each report; gives up once it has held that long.
class RecordingHolds : public vellum::NoProgress {
public:
    bool PlotterHeld(uint64_t heldMs, bool) override
    {
        held.push_back(heldMs);
        return heldMs < giveUpAfterMs;
    }
    std::vector<uint64_t> held;
    uint64_t giveUpAfterMs = UINT64_MAX;
};

// Cancels when the job reaches point number cancelAt.
class CancelAtPoint final : public vellum::NoProgress {
public:
    bool SetPointIndex(int index) override { return index < cancelAt; }
    int cancelAt = INT32_MAX;
};

// A zigzag of 120 points and a short line: about 1.5 KB of classic stream.
CPolylineArray TwoLines()
{
    PointList zigzag;
    for (int i = 0; i < 120; ++i) zigzag.emplace_back(i * 100, (i % 2) * 900 + i);
    return MakeDrawing({zigzag, {{10, 10}, {2000, 500}, {3000, 20}, {4000, 700}, {5000, 10}, {6000, 900}}});
}

// Plots the drawing through the job into the simulated plotter, with the handshake or (kNone)
// straight into it.
vellum::PlotJobResult PlotInto(SimPlotter& plotter, BufferHandshake mode, vellum::PlotProgress& progress)
{
    vellum::PlotterChannels channels;
    channels.clock = &plotter.clock;
    channels.makeDeviceChannel = [&](const PlotterSettings&,
                                     vellum::ChannelFailure&) -> std::unique_ptr<vellum::Channel> {
        if (mode != BufferHandshake::kNone) return MakeChannel(plotter, mode);
        return std::make_unique<SimLine>(plotter);
    };
    CPlotter device(channels);
    PlotterSettings settings;
    settings.showBlock = true;
    const auto load = [](const std::string&, CPolylineArray& d) {
        d = TwoLines();
        return true;
    };
    return vellum::PlotToDevice(settings, {PlotItem{"two", 0, 0}}, device, progress, load, nullptr);
}

// The job's classic stream: the same plot straight into a plotter with room for all of it.
std::string ClassicStream()
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = SIZE_MAX / 2;
    vellum::NoProgress progress;
    PlotInto(plotter, BufferHandshake::kNone, progress);
    return plotter.received;
}

class HandshakeJob : public testing::TestWithParam<BufferHandshake> {};

TEST_P(HandshakeJob, SmallPlotterWithoutFlowControlIsNeverOverrunAndGetsTheClassicStream)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = 256;
    plotter.bytesPerMs = 0.2; // far slower than the line
    vellum::NoProgress progress;
    const vellum::PlotJobResult result = PlotInto(plotter, GetParam(), progress);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
    EXPECT_EQ(result.end, vellum::EndOutcome::kDelivered);
    const std::string classic = ClassicStream();
    ASSERT_GT(classic.size(), 256u);
    EXPECT_EQ(plotter.overruns, 0u);
    EXPECT_EQ(plotter.plotData, classic);
    EXPECT_EQ(WithoutHandshakes(plotter.received), classic);
}

TEST_P(HandshakeJob, PlotterThatStopsAnsweringIsAHoldTheJobGivesUpOn)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.silentFromByte = 120;
    RecordingHolds progress;
    progress.giveUpAfterMs = 3000;
    const vellum::PlotJobResult result = PlotInto(plotter, GetParam(), progress);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kGaveUp);
    EXPECT_EQ(result.end, vellum::EndOutcome::kAbandoned);
    const std::string classic = ClassicStream();
    EXPECT_LT(plotter.plotData.size(), classic.size());
    EXPECT_EQ(classic.compare(0, plotter.plotData.size(), plotter.plotData), 0);
    ASSERT_FALSE(progress.held.empty());
    EXPECT_GE(progress.held.back(), 3000u);
}

TEST_P(HandshakeJob, PlotterThatAnswersAgainAfterAHoldGetsThePlot)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.silentFromByte = 120;
    plotter.silentForMs = 5000;
    RecordingHolds progress;
    const vellum::PlotJobResult result = PlotInto(plotter, GetParam(), progress);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
    EXPECT_EQ(plotter.plotData, ClassicStream());
    ASSERT_FALSE(progress.held.empty());
    EXPECT_GE(*std::max_element(progress.held.begin(), progress.held.end()), 4000u);
}

TEST_P(HandshakeJob, FailingLineFailsTheJobWithItsReason)
{
    for (const bool inRead : {false, true}) {
        SCOPED_TRACE(inRead ? "reading the answer" : "writing");
        FakeClock clock;
        SimPlotter plotter(clock);
        plotter.buffer = 64;
        (inRead ? plotter.readFailsAfter : plotter.writeFailsAfter) = 150;
        vellum::NoProgress progress;
        const vellum::PlotJobResult result = PlotInto(plotter, GetParam(), progress);
        EXPECT_EQ(result.outcome, vellum::PlotOutcome::kChannelFailed);
        EXPECT_EQ(result.end, vellum::EndOutcome::kNotSent);
        EXPECT_EQ(result.failure.device, "/dev/ttyUSB0");
        EXPECT_EQ(result.failure.error, EIO);
    }
}

TEST_P(HandshakeJob, CancelDropsThePlottersBufferThenSendsTheEndCommands)
{
    FakeClock clock;
    SimPlotter plotter(clock);
    plotter.buffer = 64;
    plotter.bytesPerMs = 0.05;
    CancelAtPoint progress;
    progress.cancelAt = 9;
    const vellum::PlotJobResult result = PlotInto(plotter, GetParam(), progress);
    EXPECT_EQ(result.outcome, vellum::PlotOutcome::kCancelled);
    EXPECT_EQ(result.end, vellum::EndOutcome::kDelivered);
    const size_t abort = plotter.received.find("\x1b.K");
    ASSERT_NE(abort, std::string::npos);
    // Whole commands after the drop: the pen lifted at the largest x sent, then the end command.
    const std::string after = WithoutHandshakes(plotter.received.substr(abort + 3));
    EXPECT_EQ(after.rfind("PU", 0), 0u);
    EXPECT_EQ(after.substr(after.size() - 6), "PU;PG;");
    EXPECT_EQ(std::count(after.begin(), after.end(), ';'), 3);
    EXPECT_EQ(plotter.overruns, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothHandshakes, HandshakeJob,
                         testing::Values(BufferHandshake::kBufferQuery, BufferHandshake::kEnqAck),
                         [](const testing::TestParamInfo<BufferHandshake>& p) {
                             return p.param == BufferHandshake::kEnqAck ? std::string("EnqAck")
                                                                        : std::string("BufferQuery");
                         });

TEST(BufferHandshake, NamesRoundTripAndUnknownNamesAreRefused)
{
    for (BufferHandshake h : {BufferHandshake::kNone, BufferHandshake::kBufferQuery, BufferHandshake::kEnqAck}) {
        BufferHandshake parsed = BufferHandshake::kNone;
        EXPECT_TRUE(vellum::ParseBufferHandshake(vellum::BufferHandshakeName(h), parsed));
        EXPECT_EQ(parsed, h);
    }
    BufferHandshake parsed = BufferHandshake::kEnqAck;
    EXPECT_FALSE(vellum::ParseBufferHandshake("xon-xoff", parsed));
    EXPECT_EQ(parsed, BufferHandshake::kEnqAck);
}

} // namespace
