#pragma once
// Scripted stand-ins for the clock and the serial line, so channel and job tests run without
// hardware and without waiting.
#include "output/clock.h"
#include "output/debug_trace.h"
#include "output/plotter.h"
#include "output/port_failure.h"
#include "output/serial_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Time passes only when someone sleeps, or by autoAdvanceMs on every reading.
class FakeClock final : public vellum::Clock {
public:
    uint64_t NowMs() override
    {
        now += autoAdvanceMs;
        return now;
    }
    void SleepMs(uint32_t ms) override
    {
        now += ms;
        slept += ms;
    }
    uint64_t now = 1000;
    uint64_t slept = 0;
    uint32_t autoAdvanceMs = 0;
};

// The line's side of a fake serial device; shared so tests can script and inspect it after the
// port that owns the line is gone.
struct FakeLineState {
    FakeClock* clock = nullptr;
    std::vector<std::string> opened; // devices, in order
    bool open = false;
    vellum::SerialState state;                        // what the "driver" holds
    std::string written;                              // every byte the line took
    size_t room = std::numeric_limits<size_t>::max(); // bytes it takes before it holds
    bool cts = true;
    bool dsr = true;
    bool xoffHeld = false;
    long queued = 0; // output queue, drained by drainPerQuery on each query
    long drainPerQuery = std::numeric_limits<long>::max();
    std::string onLine; // the bytes that left the queue, in order
    long discarded = 0; // bytes dropped by discards
    int waits = 0;
    bool hungUp = false;                         // the far end went away: waits and writes fail with EIO
    bool countsQueue = true;                     // false: a pseudo-terminal, whose queue reads as empty
    std::function<void(FakeLineState&)> onWait;  // runs on every wait for room
    std::function<void(FakeLineState&)> onDrain; // runs whenever bytes leave the queue
    int failOpen = 0, failGetState = 0, failSetState = 0, failWrite = 0, failStatus = 0;

    // The queue is the tail of what was written; the line carries up to n bytes of it.
    void Carry(long n)
    {
        const long carried = std::min(queued, n);
        if (carried <= 0) return;
        const size_t start = written.size() - static_cast<size_t>(queued);
        onLine.append(written, start, static_cast<size_t>(carried));
        queued -= carried;
        if (onDrain) onDrain(*this);
    }
};

class FakeSerialLine final : public vellum::SerialLine {
public:
    explicit FakeSerialLine(std::shared_ptr<FakeLineState> s) : st(std::move(s)) {}
    bool Open(const std::string& device) override
    {
        if (st->failOpen) return Fail(st->failOpen);
        st->opened.push_back(device);
        st->open = true;
        return true;
    }
    bool Close() override
    {
        st->open = false;
        return true;
    }
    bool GetState(vellum::SerialState& s) override
    {
        if (st->failGetState) return Fail(st->failGetState);
        s = st->state;
        return true;
    }
    bool SetState(const vellum::SerialState& s) override
    {
        if (st->failSetState) return Fail(st->failSetState);
        st->state = s;
        return true;
    }
    bool ClearErrors(uint32_t& errors, vellum::SerialStatus* status) override
    {
        errors = 0;
        if (st->failStatus) return Fail(st->failStatus);
        if (status) {
            *status = vellum::SerialStatus{};
            status->ctsHold = st->state.outxCtsFlow && !st->cts;
            status->dsrHold = st->state.outxDsrFlow && !st->dsr;
            status->xoffHold = st->state.outX && st->xoffHeld;
        }
        return true;
    }
    long Write(const uint8_t* data, size_t length) override
    {
        if (st->hungUp) return Fail(EIO), -1;
        if (st->failWrite) return Fail(st->failWrite), -1;
        const size_t n = std::min(length, st->room);
        if (st->room != std::numeric_limits<size_t>::max()) st->room -= n;
        st->written.append(reinterpret_cast<const char*>(data), n);
        st->queued += static_cast<long>(n);
        return static_cast<long>(n);
    }
    int WaitWritable(uint32_t ms) override
    {
        ++st->waits;
        if (st->onWait) st->onWait(*st);
        if (st->hungUp) return Fail(EIO), -1;
        if (st->room == 0 && st->clock) st->clock->SleepMs(ms);
        return st->room > 0 ? 1 : 0;
    }
    long OutputQueued() override
    {
        st->Carry(st->drainPerQuery);
        return st->countsQueue ? st->queued : 0;
    }
    bool CountsQueue() const override { return st->countsQueue; }
    long DiscardOutput(bool) override
    {
        const long dropped = st->queued;
        st->written.resize(st->written.size() - static_cast<size_t>(dropped));
        st->discarded += dropped;
        st->queued = 0;
        return dropped;
    }
    int LastError() const override { return error; }

private:
    bool Fail(int e)
    {
        error = e;
        return false;
    }
    std::shared_ptr<FakeLineState> st;
    int error = 0;
};

// A plotter whose serial channel is a fake line: what it sends ends up in line->written.
struct FakeSerialPlotter {
    FakeClock clock;
    std::shared_ptr<FakeLineState> line = std::make_shared<FakeLineState>();
    int yields = 0;
    CPlotter plotter{Channels()};

    vellum::PlotterChannels Channels()
    {
        line->clock = &clock;
        vellum::PlotterChannels ch;
        ch.clock = &clock;
        ch.deviceForPort = [](int n) { return "/dev/fake" + std::to_string(n); };
        ch.makeSerialLine = [this] { return std::make_unique<FakeSerialLine>(line); };
        ch.yieldEvents = [this] { ++yields; };
        return ch;
    }
};

// What a port call raised; fails the test when it raised nothing.
template <class Call>
vellum::PortFailure Raised(Call call)
{
    try {
        call();
    } catch (const vellum::PortFailure& raised) {
        return raised;
    }
    ADD_FAILURE() << "no PortFailure raised";
    return vellum::PortFailure{};
}

// Collects the debug trace while it lives.
class TraceCapture {
public:
    TraceCapture()
    {
        vellum::SetDebugTraceSink([this](const std::string& s) { texts.push_back(s); });
    }
    ~TraceCapture() { vellum::SetDebugTraceSink(nullptr); }
    std::vector<std::string> texts;
};
