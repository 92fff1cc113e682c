#pragma once
// The signals that cancel a plot: Ctrl-C (SIGINT), a closed terminal or ssh session (SIGHUP), a
// shutdown or a plain kill (SIGTERM) and SIGQUIT. The first one cancels the plot, so the cut
// command is completed and the end commands still go out; a second one gives up waiting for
// them. The handlers only count and write one byte to a pipe; whoever runs the job polls the
// count, or watches the pipe from an event loop.
namespace vellum {

// Installs the handlers (without SA_RESTART, so a wait on the line ends at once) and makes the
// pipe; again after a first call it only clears the count. False when the pipe cannot be made
// (the count still works).
bool InstallCancelSignals();

// Cancel signals received since InstallCancelSignals, at most 2: 1 cancel, 2 also abandon the end.
int CancelSignalCount();

// The first cancel signal received (SIGINT, SIGTERM, ...), 0 while none has come.
int FirstCancelSignal();

// The reading end of the pipe: readable once a cancel signal has arrived (a byte per signal,
// non-blocking); -1 before InstallCancelSignals.
int CancelSignalFd();

} // namespace vellum
