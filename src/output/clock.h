#pragma once
// A monotonic millisecond clock, injected so time-outs and pauses can be tested without waiting.
#include <cstdint>

namespace vellum {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The steady system clock, shared by everyone who is not given another.
Clock& SystemClock();

} // namespace vellum
