#include "output/plotter.h"
#include "output/polyline_plot.h"
#include "output_fakes.h"
#include "sim_port_bus.h"
#include "support/drawing_builders.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using vellum::PlotDrawing;

namespace fs = std::filesystem;

namespace {

PlotterSettings SerialSettings(int language = 1)
{
    PlotterSettings s;
    s.plotterLanguage = language;
    s.flowControl = 0;
    return s;
}

// A plotter on a simulated parallel port at 0x378 with a receiver that answers answerLimit halves.
struct ParallelPlotter {
    explicit ParallelPlotter(long answerLimit = -1)
    {
        bus->AddPort(0x378, vellum::SimPortBus::kSpp);
        bus->AttachReceiver(0x378, answerLimit);
        clock.autoAdvanceMs = 1;
    }
    vellum::PlotterChannels Channels()
    {
        vellum::PlotterChannels ch;
        ch.clock = &clock;
        ch.makePortBus = [b = bus] { return b; };
        return ch;
    }
    std::shared_ptr<vellum::SimPortBus> bus = std::make_shared<vellum::SimPortBus>();
    FakeClock clock;
    CPlotter plotter{Channels()};
};

struct PointCase {
    int language;
    float horz, vert;
    int32_t x, y;
    bool draw;
    const char* text;
};

} // namespace

TEST(CPlotter, PointCommandsFollowLanguageAndRoundHalfAwayFromZero)
{
    const PointCase cases[] = {
        {1, 1.0f, 1.0f, 1000, -250, false, "PU1000,-250;"},
        {1, 1.0f, 1.0f, 1000, -250, true, "PD1000,-250;"},
        {2, 1.0f, 1.0f, 1000, -250, true, "D1000,-250;"},
        {2, 1.0f, 1.0f, 0, 0, false, "U0,0;"},
        {1, 1.002f, 1.0f, 1000, 7, false, "PU1002,7;"},
        {1, 0.5f, 0.5f, -3, 3, false, "PU-2,2;"}, // -1.5 -> -2, 1.5 -> 2
        {1, 1.0f, 1.0f, INT32_MIN, INT32_MAX, true, "PD-2147483648,2147483647;"},
        {1, 2.0f, 2.0f, INT32_MAX, INT32_MIN, true, "PD2147483647,-2147483648;"}, // saturates
    };
    for (const PointCase& c : cases) {
        FakeSerialPlotter f;
        PlotterSettings s = SerialSettings(c.language);
        s.horzCompensation = c.horz;
        s.vertCompensation = c.vert;
        ASSERT_TRUE(f.plotter.Open(s));
        EXPECT_TRUE(c.draw ? f.plotter.DrawTo(c.x, c.y) : f.plotter.MoveTo(c.x, c.y));
        EXPECT_EQ(f.line->written, c.text);
    }
}

TEST(CPlotter, InitAndEndCommandsOfBothLanguages)
{
    for (int language : {1, 2}) {
        FakeSerialPlotter f;
        ASSERT_TRUE(f.plotter.Open(SerialSettings(language)));
        EXPECT_TRUE(f.plotter.SendInit());
        EXPECT_TRUE(f.plotter.SendEnd());
        EXPECT_EQ(f.line->written, language == 1 ? "IN;PU0,0;PU;PG;" : ";:@;");
    }
}

TEST(CPlotter, UnknownLanguageIsRefusedAndClosesTheOpenChannel)
{
    FakeSerialPlotter f;
    ASSERT_TRUE(f.plotter.Open(SerialSettings()));
    EXPECT_TRUE(f.line->open);
    EXPECT_FALSE(f.plotter.Open(SerialSettings(3)));
    EXPECT_FALSE(f.line->open);
    EXPECT_FALSE(f.plotter.IsOpen());
    EXPECT_FALSE(f.plotter.SendInit());
}

TEST(CPlotter, SendOnClosedPlotterFailsWithoutPausing)
{
    FakeSerialPlotter f;
    EXPECT_FALSE(f.plotter.Send("PU0,0;"));
    EXPECT_EQ(f.clock.slept, 0u);
}

TEST(CPlotter, NotReadyChannelPausesAndSendsNothing)
{
    FakeSerialPlotter f;
    PlotterSettings s = SerialSettings();
    s.flowControl = 1; // CTS/RTS
    ASSERT_TRUE(f.plotter.Open(s));
    f.line->cts = false;
    EXPECT_FALSE(f.plotter.IsReady());
    EXPECT_FALSE(f.plotter.Send("PU0,0;"));
    EXPECT_EQ(f.clock.slept, 100u);
    EXPECT_EQ(f.line->written, "");
    f.line->cts = true;
    EXPECT_TRUE(f.plotter.Send("PU0,0;"));
    EXPECT_EQ(f.line->written, "PU0,0;");
}

// A device that is gone answers every call with an error; retrying it for ever looked like a
// plotter that holds. Each way of noticing ends in a failure that names the device and the reason.
TEST(CPlotter, DeviceThatGoesAwayIsAFailureWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void(FakeLineState&)> breakLine;
        int flowControl;
    };
    const Case cases[] = {
        {"status query", [](FakeLineState& l) { l.failStatus = ENXIO; }, 0},
        {"write", [](FakeLineState& l) { l.failWrite = EIO; }, 0},
        {"hang-up while held", [](FakeLineState& l) { l.room = 0, l.hungUp = true; }, 5},
    };
    for (const Case& c : cases) {
        FakeSerialPlotter f;
        PlotterSettings s = SerialSettings();
        s.flowControl = c.flowControl;
        ASSERT_TRUE(f.plotter.Open(s));
        ASSERT_TRUE(f.plotter.Send("PU0,0;"));
        c.breakLine(*f.line);
        const uint64_t before = f.clock.now;
        EXPECT_FALSE(f.plotter.Send("PD10,0;")) << c.name;
        EXPECT_TRUE(f.plotter.HasFailed()) << c.name;
        EXPECT_EQ(f.plotter.Failure().device, "/dev/fake1") << c.name;
        EXPECT_NE(f.plotter.Failure().error, 0) << c.name;
        // Once failed, nothing more is tried and no time is spent on it.
        EXPECT_FALSE(f.plotter.Send("PD20,0;")) << c.name;
        EXPECT_LE(f.clock.now - before, 1000u) << c.name;
        EXPECT_EQ(f.line->written, "PU0,0;") << c.name;
    }
}

TEST(CPlotter, PortThatCannotBeOpenedSaysWhichDeviceAndWhy)
{
    FakeSerialPlotter f;
    f.line->failOpen = EACCES;
    EXPECT_FALSE(f.plotter.Open(SerialSettings()));
    EXPECT_EQ(f.plotter.Failure().device, "/dev/fake1");
    EXPECT_EQ(f.plotter.Failure().error, EACCES);
    EXPECT_TRUE(f.plotter.Failure().AccessDenied());

    PlotterSettings s = SerialSettings();
    s.portNumber = 0;
    EXPECT_FALSE(f.plotter.Open(s));
    EXPECT_FALSE(f.plotter.Failure().Reason().empty());
}

// A cancel drops the plot data still queued in the system. The drop may cut a command in two;
// the plotter must never read the half and the next command run together.
TEST(CPlotter, DiscardDropsTheQueueAndCompletesTheCommandItCut)
{
    struct Case {
        long onLine;          // bytes of the stream that reached the line before the drop
        const char* expected; // what the plotter reads, the end command sent after the drop
    };
    // "PU0,0;" "PD1000,0;" "PD1000,500;" are handed over, then the queue is dropped.
    const Case cases[] = {
        {0, "PU;PG;"},
        {3, "PU0,0;PU;PG;"},
        {6, "PU0,0;PU;PG;"},
        {10, "PU0,0;PD1000,0;PU;PG;"},
        {15, "PU0,0;PD1000,0;PU;PG;"},
        {20, "PU0,0;PD1000,0;PD1000,500;PU;PG;"},
    };
    for (const Case& c : cases) {
        FakeSerialPlotter f;
        ASSERT_TRUE(f.plotter.Open(SerialSettings()));
        f.line->drainPerQuery = 0; // the line holds: everything stays queued
        ASSERT_TRUE(f.plotter.MoveTo(0, 0));
        ASSERT_TRUE(f.plotter.DrawTo(1000, 0));
        ASSERT_TRUE(f.plotter.DrawTo(1000, 500));
        f.line->Carry(c.onLine);
        f.plotter.Discard();
        f.line->drainPerQuery = std::numeric_limits<long>::max();
        EXPECT_TRUE(f.plotter.SendEnd()) << c.onLine;
        EXPECT_EQ(f.line->written, c.expected) << c.onLine;
    }
}

// On a line that cannot count its queue nothing is dropped, so nothing can be cut.
TEST(CPlotter, DiscardLeavesALineThatCannotCountItsQueue)
{
    FakeSerialPlotter f;
    ASSERT_TRUE(f.plotter.Open(SerialSettings()));
    ASSERT_TRUE(f.plotter.MoveTo(0, 0));
    f.line->room = 3;
    EXPECT_FALSE(f.plotter.DrawTo(1000, 0));
    f.plotter.Discard();
    f.line->room = 100;
    EXPECT_TRUE(f.plotter.SendEnd());
    EXPECT_EQ(f.line->written, "PU0,0;PD1000,0;PU;PG;");
}

// The kernel goes on sending while DSR is low; in the DSR modes the queue is kept to one
// command, so a plotter that drops DSR receives at most the command already on its way.
TEST(CPlotter, DsrModesSendNothingMoreOnceThePlotterDropsDsr)
{
    for (int flowControl : {3, 4}) {
        FakeSerialPlotter f;
        PlotterSettings s = SerialSettings();
        s.flowControl = flowControl;
        ASSERT_TRUE(f.plotter.Open(s));
        f.line->drainPerQuery = 4;
        size_t writtenAtDrop = 0;
        long queuedAtDrop = -1;
        f.line->onDrain = [&](FakeLineState& l) {
            if (l.dsr && l.onLine.size() >= 100) {
                l.dsr = false;
                writtenAtDrop = l.written.size();
                queuedAtDrop = l.queued;
            }
        };
        int sent = 0;
        for (int i = 0; i < 100 && f.plotter.DrawTo(1000 + i, 2000); ++i) ++sent;
        ASSERT_GE(queuedAtDrop, 0) << flowControl;
        EXPECT_LT(sent, 100) << flowControl;
        EXPECT_LE(queuedAtDrop, 11) << flowControl; // at most one "PD10xx,2000;"
        EXPECT_EQ(f.line->written.size(), writtenAtDrop) << flowControl;
        EXPECT_FALSE(f.plotter.HasFailed()) << flowControl;
    }
}

TEST(CPlotter, SerialWriteGetsTenPassesOfWaiting)
{
    // The line takes the rest during the pass given by takeAt (1-based), or never (0).
    for (int takeAt : {1, 10, 0}) {
        FakeSerialPlotter f;
        ASSERT_TRUE(f.plotter.Open(SerialSettings()));
        f.line->room = 2;
        f.line->onWait = [takeAt](FakeLineState& l) {
            if (l.waits == takeAt) l.room = 100;
        };
        const bool sent = f.plotter.Send("PD10,20;");
        EXPECT_EQ(sent, takeAt != 0) << takeAt;
        EXPECT_EQ(f.line->waits, takeAt != 0 ? takeAt : 10);
        EXPECT_EQ(f.line->written, takeAt != 0 ? "PD10,20;" : "PD");
        // The GUI gets its events between passes that leave bytes behind.
        EXPECT_EQ(f.yields, takeAt != 0 ? takeAt - 1 : 10);
    }
}

// A command cut off by a time-out used to be sent again whole, so the plotter read
// "PD12PD1200,50;". The retry must continue where the line stopped.
TEST(CPlotter, RetryAfterPartialSerialWriteContinuesInsteadOfResending)
{
    FakeSerialPlotter f;
    ASSERT_TRUE(f.plotter.Open(SerialSettings()));
    f.line->room = 4;
    EXPECT_FALSE(f.plotter.DrawTo(1200, 50));
    EXPECT_EQ(f.line->written, "PD12");
    // The abandoned write keeps no life of its own: nothing more goes out until the retry.
    f.line->room = 100;
    EXPECT_TRUE(f.plotter.IsReady());
    EXPECT_EQ(f.line->written, "PD12");
    f.line->room = 3;
    EXPECT_FALSE(f.plotter.DrawTo(1200, 50));
    EXPECT_EQ(f.line->written, "PD1200,");
    f.line->room = 100;
    EXPECT_TRUE(f.plotter.DrawTo(1200, 50));
    EXPECT_TRUE(f.plotter.DrawTo(1300, 50));
    EXPECT_EQ(f.line->written, "PD1200,50;PD1300,50;");
}

TEST(CPlotter, DifferentCommandAfterPartialWriteFinishesTheBrokenOneFirst)
{
    FakeSerialPlotter f;
    ASSERT_TRUE(f.plotter.Open(SerialSettings()));
    f.line->room = 4;
    EXPECT_FALSE(f.plotter.DrawTo(1200, 50));
    // Only the rest of the broken command fits: the new one does not start.
    f.line->room = 6;
    EXPECT_FALSE(f.plotter.MoveTo(0, 0));
    EXPECT_EQ(f.line->written, "PD1200,50;");
    f.line->room = 100;
    EXPECT_TRUE(f.plotter.MoveTo(0, 0));
    EXPECT_EQ(f.line->written, "PD1200,50;PU0,0;");
}

TEST(CPlotter, CommandThatDeliveredNothingIsDroppedWhenAnotherFollows)
{
    FakeSerialPlotter f;
    ASSERT_TRUE(f.plotter.Open(SerialSettings()));
    f.line->room = 0;
    EXPECT_FALSE(f.plotter.DrawTo(1200, 50));
    f.line->room = 100;
    EXPECT_TRUE(f.plotter.MoveTo(0, 0));
    EXPECT_EQ(f.line->written, "PU0,0;");
}

TEST(CPlotter, ParallelChannelWhenNotSerialAndNoPath)
{
    ParallelPlotter p;
    PlotterSettings s;
    s.useSerialPort = false;
    ASSERT_TRUE(p.plotter.Open(s, ""));
    EXPECT_TRUE(p.plotter.IsReady());
    EXPECT_TRUE(p.plotter.SendInit());
    EXPECT_EQ(p.bus->Received(), "IN;PU0,0;");
    s.portNumber = 2; // no such port
    EXPECT_FALSE(p.plotter.Open(s));
}

// The receiver stalls after a number of halves and comes back. A byte cut between its halves
// used to start again from its low half, leaving the receiver one half out of step for good.
TEST(CPlotter, RetryAfterParallelTimeOutResumesAtTheHalfNotYetTaken)
{
    for (long halves : {7, 8, 9, 10}) {
        ParallelPlotter p(halves);
        PlotterSettings s;
        s.useSerialPort = false;
        ASSERT_TRUE(p.plotter.Open(s));
        EXPECT_FALSE(p.plotter.DrawTo(1200, 50)) << halves;
        EXPECT_EQ(p.bus->Received(), std::string("PD1200,50;").substr(0, size_t(halves / 2))) << halves;
        p.bus->SetAnswerLimit(-1);
        EXPECT_TRUE(p.plotter.DrawTo(1200, 50)) << halves;
        EXPECT_TRUE(p.plotter.MoveTo(7, 8)) << halves;
        EXPECT_EQ(p.bus->Received(), "PD1200,50;PU7,8;") << halves;
    }
}

TEST(CPlotter, ParallelPortThatStopsAnsweringRegistersFails)
{
    ParallelPlotter p;
    PlotterSettings s;
    s.useSerialPort = false;
    ASSERT_TRUE(p.plotter.Open(s));
    EXPECT_TRUE(p.plotter.MoveTo(0, 0));
    p.bus->FailAccess(ENODEV);
    EXPECT_FALSE(p.plotter.DrawTo(1200, 50));
    EXPECT_TRUE(p.plotter.HasFailed());
    EXPECT_EQ(p.plotter.Failure().error, ENODEV);
    EXPECT_EQ(p.plotter.Failure().device, "/dev/parport0");
}

TEST(CPlotter, PlotFileIsOneLineAndReplacesTheOldOneOnlyWhenComplete)
{
    ScratchDir dir;
    const fs::path target = dir.Path() / "Plotter.plt";
    std::ofstream(target) << "old plot";
    CPlotter plotter;
    ASSERT_TRUE(plotter.Open(SerialSettings(), target.string()));
    EXPECT_TRUE(plotter.IsReady());
    plotter.SendInit();
    plotter.MoveTo(0, 0);
    plotter.DrawTo(10, 5);
    plotter.SendEnd();
    EXPECT_EQ(ReadAll(target), "old plot"); // still there while the new one is written
    EXPECT_TRUE(plotter.Close());
    EXPECT_EQ(ReadAll(target), "IN;PU0,0;PU0,0;PD10,5;PU;PG;");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(CPlotter, PlotFileInMissingFolderFailsToOpen)
{
    ScratchDir dir;
    CPlotter plotter;
    EXPECT_FALSE(plotter.Open(SerialSettings(), (dir.Path() / "no" / "Plotter.plt").string()));
    EXPECT_FALSE(plotter.SendInit());
}

// A write that fails part way (here the file-size limit standing in for a full disk) used to
// leave a truncated plot file behind as if it had worked.
TEST(CPlotter, FailedPlotFileWriteIsReportedAndKeepsTheOldFile)
{
    ScratchDir dir;
    const fs::path target = dir.Path() / "Plotter.plt";
    std::ofstream(target) << "old plot";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CPlotter plotter;
        if (!plotter.Open(SerialSettings(), target.string())) ::_exit(2);
        for (int i = 0; i < 2000; ++i) plotter.DrawTo(i, i);
        ::_exit(plotter.Close() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadAll(target), "old plot");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(CPolyline, PlotMovesToFirstPointAndDrawsTheRest)
{
    const std::pair<std::vector<PointList>, const char*> cases[] = {
        {{{{0, 0}, {10, 0}, {10, 5}}}, "PU0,0;PD10,0;PD10,5;"},
        {{{{7, 8}}}, "PU7,8;"},
        {{{}}, ""},
        {{{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}}, "PU1,1;PD2,2;PU3,3;PD4,4;"},
    };
    for (const auto& [lines, text] : cases) {
        FakeSerialPlotter f;
        ASSERT_TRUE(f.plotter.Open(SerialSettings()));
        PlotDrawing(MakeDrawing(lines), f.plotter);
        EXPECT_EQ(f.line->written, text);
    }
}
