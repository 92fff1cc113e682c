/*
 * Shows a plot's progress on one line of standard error and passes cancel requests back to the
 * job. The counters go through Set, which looks for a signal before it stores or draws, so each
 * update is also a cancel check. Name and time left are only kept, and appear with the next
 * redraw.
 */
#include "cli/terminal_progress.h"

#include "output/cancel_signals.h"
#include "output/plot_pace.h"

#include <cstdio>

namespace vellum::cli {

bool TerminalProgress::SetFileName(const std::string& n)
{
    name = n;
    // Setting file to its own value changes nothing and draws nothing; the call is made for its
    // cancel check.
    return Set(file, file);
}

bool TerminalProgress::SetBlockNumber(int) { return CancelSignalCount() == 0; }

void TerminalProgress::SetDestination(const std::string& where)
{
    std::fprintf(stderr, "plotting to %s\n", where.c_str());
}

void TerminalProgress::SetTimeLeft(int64_t seconds) { left = "  left " + DurationText(seconds); }

bool TerminalProgress::PlotterHeld(uint64_t heldMs, bool ending)
{
    if (ending ? CancelSignalCount() >= 2 : CancelSignalCount() != 0) return false;
    const uint64_t seconds = heldMs / 1000;
    // Redraws once per whole second held: 2500 ms shows 2 s, 2900 ms draws nothing new, 3000 ms
    // shows 3 s.
    if (heldMs >= kShowHoldMs && seconds != shownHeldSeconds) {
        std::fprintf(stderr, "\r%s: waiting for the plotter (%llu s)%s   ", name.c_str(),
                     static_cast<unsigned long long>(seconds),
                     ending ? " to take the end commands; Ctrl-C gives up" : "");
        drawn = true;
        shownHeldSeconds = seconds;
    }
    return true;
}

void TerminalProgress::End()
{
    // Clearing drawn makes a second call print nothing until a line has been drawn again.
    if (drawn) std::fputc('\n', stderr);
    drawn = false;
}

bool TerminalProgress::Set(int& field, int value)
{
    if (CancelSignalCount() != 0) return false;
    const bool changed = field != value;
    field = value;
    // The address comparison below singles out the point counter, the only one held to the 100 ms
    // limit. Its last point is drawn regardless, so the line can end on 500/500 and not a little
    // short.
    const auto now = std::chrono::steady_clock::now();
    // The point counter changes thousands of times a second; the line is redrawn ten times.
    if (changed && (&field != &point || now - lastDrawn >= std::chrono::milliseconds(100) || point == pointCount)) {
        // The trailing blanks cover up to three characters left over from a longer line.
        std::fprintf(stderr, "\r%s  file %d/%d  block %d/%d  point %d/%d%s   ", name.c_str(), file, fileCount, block,
                     blockCount, point, pointCount, left.c_str());
        lastDrawn = now;
        drawn = true;
    }
    return true;
}

} // namespace vellum::cli
