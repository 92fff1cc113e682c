#include "output/plot_pace.h"

#include "output_fakes.h"

#include <gtest/gtest.h>

namespace {

// Keeps the times it is told; cancels once cancel is set.
class TimesTold final : public vellum::NoProgress {
public:
    bool SetPointIndex(int) override { return !cancel; }
    void SetTimeLeft(int64_t seconds) override { told.push_back(seconds); }
    std::vector<int64_t> told;
    bool cancel = false;
};

TEST(PacedProgress, TellsTheTimeLeftFromThePaceOnceItHasSettled)
{
    FakeClock clock;
    TimesTold shown;
    vellum::PacedProgress paced(shown, clock);
    paced.SetFileCount(2);
    paced.SetFileIndex(1);
    paced.SetBlockCount(2);
    paced.SetBlockIndex(1);
    paced.SetPointCount(10);
    clock.now += 4000;
    paced.SetPointIndex(10); // a quarter done, but too early to tell
    EXPECT_EQ(shown.told, std::vector<int64_t>{});
    clock.now += 2000;
    paced.SetBlockIndex(2); // a quarter in 6 s: 18 s to go
    EXPECT_DOUBLE_EQ(paced.Done(), 0.25);
    paced.SetPointCount(10);
    paced.SetPointIndex(0); // the same time left is not told again
    EXPECT_EQ(shown.told, std::vector<int64_t>{18});
    clock.now += 6000;
    paced.SetFileIndex(2); // half in 12 s
    paced.SetBlockCount(4);
    paced.SetBlockIndex(1);
    EXPECT_EQ(shown.told, (std::vector<int64_t>{18, 12}));
    shown.cancel = true;
    EXPECT_FALSE(paced.SetPointIndex(1));
}

TEST(PacedProgress, DurationsReadAsMinutesOrHours)
{
    EXPECT_EQ(vellum::DurationText(0), "0:00");
    EXPECT_EQ(vellum::DurationText(75), "1:15");
    EXPECT_EQ(vellum::DurationText(3 * 3600 + 5 * 60 + 9), "3:05:09");
}

} // namespace
