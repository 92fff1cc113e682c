/*
 * Checks that a host lookup reports success as an empty string and failure as the resolver's text,
 * with numeric addresses accepted as hosts.
 */
#include "output/host_lookup.h"

#include <gtest/gtest.h>

#include <netdb.h>

namespace {

TEST(HostLookup, AHostThatResolvesHasNoFailure)
{
    EXPECT_EQ(vellum::HostLookupFailure("localhost"), "");
    EXPECT_EQ(vellum::HostLookupFailure("127.0.0.1"), "");
    EXPECT_EQ(vellum::HostLookupFailure("::1"), "");
}

// Names under .invalid never resolve; the reason is the resolver's own text.
TEST(HostLookup, AHostThatDoesNotResolveGivesTheResolversReason)
{
    const std::string reason = vellum::HostLookupFailure("plotter.invalid");
    EXPECT_FALSE(reason.empty());
    // Which code comes back depends on the machine's resolver and network.
    EXPECT_TRUE(reason == gai_strerror(EAI_NONAME) || reason == gai_strerror(EAI_AGAIN) ||
                reason == gai_strerror(EAI_FAIL))
        << reason;
}

} // namespace
