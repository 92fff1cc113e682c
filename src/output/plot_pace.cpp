/*
 * Each report first updates the counters kept here and is then passed on, and the wrapped
 * progress's answer is returned, so a cancel still reaches the job. Block and point reports also
 * refresh the estimate, which scales elapsed time by the share left over the share done.
 */
#include "output/plot_pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellum {

PacedProgress::PacedProgress(PlotProgress& shown, Clock& c) : inner(shown), clock(c), startMs(c.NowMs()) {}

bool PacedProgress::SetFileCount(int count)
{
    files = count;
    startMs = clock.NowMs();
    return inner.SetFileCount(count);
}

bool PacedProgress::SetFileIndex(int index)
{
    file = index;
    block = point = 0;
    return inner.SetFileIndex(index);
}

bool PacedProgress::SetBlockCount(int count)
{
    blocks = count;
    return inner.SetBlockCount(count);
}

bool PacedProgress::SetBlockIndex(int index)
{
    block = index;
    // Tell runs at once, so the last block's points would otherwise count towards this one.
    point = 0;
    Tell();
    return inner.SetBlockIndex(index);
}

bool PacedProgress::SetPointCount(int count)
{
    points = count;
    return inner.SetPointCount(count);
}

bool PacedProgress::SetPointIndex(int index)
{
    point = index;
    Tell();
    return inner.SetPointIndex(index);
}

// File and block are one-based, hence the minus ones: file 2 of 4, block 3 of 5, point 50 of 100
// gives (1 + 2.5 / 5) / 4 = 0.375.
double PacedProgress::Done() const
{
    if (files <= 0 || file <= 0) return 0;
    const double inBlock = points > 0 ? static_cast<double>(point) / points : 0;
    const double inFile = blocks > 0 && block > 0 ? (block - 1 + inBlock) / blocks : 0;
    return std::clamp((file - 1 + inFile) / files, 0.0, 1.0);
}

void PacedProgress::Tell()
{
    const uint64_t elapsed = clock.NowMs() - startMs;
    const double done = Done();
    // A share of zero would divide by zero below.
    if (elapsed < kSettleMs || done <= 0) return;
    const auto seconds = static_cast<int64_t>(std::llround(elapsed / 1000.0 * (1 - done) / done));
    if (seconds == toldSeconds) return;
    toldSeconds = seconds;
    inner.SetTimeLeft(seconds);
}

std::string DurationText(int64_t seconds)
{
    char text[32];
    // Negative counts show as 0:00; 3725 gives 1:02:05.
    const long long s = std::max<int64_t>(seconds, 0);
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

} // namespace vellum
