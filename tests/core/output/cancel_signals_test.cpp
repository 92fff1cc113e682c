// The signals of an ending session cancel a plot: counted, and told through a pipe to whoever
// watches from an event loop.
#include "output/cancel_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

TEST(CancelSignals, EachSignalOfAnEndingSessionCancelsAndASecondAbandons)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(vellum::InstallCancelSignals());
        EXPECT_EQ(vellum::CancelSignalCount(), 0);
        pollfd p{vellum::CancelSignalFd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0);

        std::raise(signal);
        EXPECT_EQ(vellum::CancelSignalCount(), 1);
        EXPECT_EQ(vellum::FirstCancelSignal(), signal);
        EXPECT_EQ(::poll(&p, 1, 0), 1);

        std::raise(SIGTERM);
        std::raise(SIGHUP);
        EXPECT_EQ(vellum::CancelSignalCount(), 2);
        EXPECT_EQ(vellum::FirstCancelSignal(), signal);
    }
    // The program's own handling comes back for the rest of the tests.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
}
