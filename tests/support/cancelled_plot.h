#pragma once
// What a plotter received from a device plot cancelled part way: whole commands of the plot
// (a prefix of full, which holds at least all of it), then the pen lifted at the largest x sent,
// then the end command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

inline void ExpectCancelledPlot(const std::string& received, const std::string& full)
{
    const std::string end = ";PU;PG;";
    ASSERT_GT(received.size(), end.size());
    ASSERT_EQ(received.substr(received.size() - end.size()), end);
    const std::string beforeEnd = received.substr(0, received.size() - end.size() + 1);
    const size_t closing = beforeEnd.rfind("PU");
    ASSERT_NE(closing, std::string::npos);
    const std::string sent = beforeEnd.substr(0, closing);
    EXPECT_LT(sent.size(), full.size());
    EXPECT_EQ(full.compare(0, sent.size(), sent), 0) << "not a prefix of the plot";
    EXPECT_EQ(sent.back(), ';');
    long maxX = 0;
    for (size_t at = sent.find("P"); at != std::string::npos; at = sent.find("P", at + 1))
        if (sent[at + 1] == 'U' || sent[at + 1] == 'D') maxX = std::max(maxX, std::atol(sent.c_str() + at + 2));
    EXPECT_EQ(beforeEnd.substr(closing), "PU" + std::to_string(maxX) + ",0;");
}
