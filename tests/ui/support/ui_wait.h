#pragma once
// Waiting in GUI tests: yield to the event loop until a condition holds, never a bare sleep.
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

// Processes pending events until done() is true or the time runs out; returns done().
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Lets every pending event run once.
inline void FlushEvents()
{
    for (int i = 0; i < 5; ++i) wxYield();
}
