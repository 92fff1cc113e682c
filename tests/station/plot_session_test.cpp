#include "station/plot_session.h"

#include "core/output/output_fakes.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"
#include "support/worked_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vellum::PlotDestination;
using vellum::PlotOutcome;
using vellum::PlotSessionHooks;
using vellum::PlotSessionResult;
using vellum::RunPlotSession;
using vellum::StationRecord;

namespace {

std::string Fixture(const char* name) { return std::string(VELLUM_FIXTURES) + "/plot/" + name; }

// The worked example, both of its blocks.
std::vector<PlotItem> WorkedExample() { return {PlotItem{Fixture("example.plt"), 0, 1, false, false}}; }

// A session whose serial ports are a fake line on a fake clock.
class PlotSessionToLine : public ::testing::Test {
protected:
    PlotSessionToLine()
    {
        line->clock = &clock;
        hooks.clock = &clock;
        hooks.channels.makeSerialLine = [this] { return std::make_unique<FakeSerialLine>(line); };
        record.settings.useSerialPort = true;
        record.settings.portNumber = 2;
        record.settings.baudRate = 115200;
        record.settings.flowControl = 5;
    }

    PlotSessionResult Run(const PlotDestination& destination)
    {
        return RunPlotSession(record, ReadContext{}, destination, WorkedExample(), hooks);
    }

    FakeClock clock;
    std::shared_ptr<FakeLineState> line = std::make_shared<FakeLineState>();
    PlotSessionHooks hooks;
    StationRecord record;
};

} // namespace

// The settings' port goes where the record maps it; a device given for the plot is taken as the
// serial port even when the settings name the parallel one.
TEST_F(PlotSessionToLine, PlotsToTheRecordsDestinationOrToTheDeviceGiven)
{
    record.serialDestinations[2] = "/dev/ttyMapped";
    std::vector<std::string> finished;
    hooks.finished = [&finished](const PlotItem& item) { finished.push_back(item.path); };
    PlotSessionResult result = Run(PlotDestination::SettingsPort());
    EXPECT_EQ(result.outcome, PlotOutcome::kDone);
    EXPECT_EQ(line->opened, std::vector<std::string>{"/dev/ttyMapped"});
    EXPECT_EQ(line->written, kWorkedDeviceStream);
    EXPECT_EQ(finished, std::vector<std::string>{Fixture("example.plt")});

    record.settings.useSerialPort = false;
    line->written.clear();
    result = Run(PlotDestination::Device("/dev/ttyGiven"));
    EXPECT_EQ(result.outcome, PlotOutcome::kDone);
    EXPECT_EQ(line->opened.back(), "/dev/ttyGiven");
    EXPECT_EQ(line->written, kWorkedDeviceStream);
}

// A plotter that takes nothing after the init command is given up once the limit is reached, the end commands included,
// and the result says it was the limit.
TEST_F(PlotSessionToLine, WaitLimitGivesUpAPlotterThatTakesNothing)
{
    line->room = 20; // the init command and a little more
    hooks.waitLimitSeconds = 2;
    const PlotSessionResult result = Run(PlotDestination::SettingsPort());
    EXPECT_EQ(result.outcome, PlotOutcome::kGaveUp);
    EXPECT_EQ(result.end, vellum::EndOutcome::kAbandoned);
    EXPECT_TRUE(result.waitLimitReached);
    EXPECT_GE(clock.slept, 2000u);
}

// Into a plot file with the record's encoding: the classic one is the worked file stream, and the
// compact one is another, shorter stream.
TEST(PlotSession, PlotFileIsWrittenInTheRecordsEncoding)
{
    ScratchDir scratch;
    StationRecord record;
    std::string written[2];
    for (const vellum::OutputEncoding encoding : {vellum::OutputEncoding::kClassic, vellum::OutputEncoding::kCompact}) {
        record.encoding.encoding = encoding;
        const std::string path = (scratch.Path() / "out.plt").string();
        const PlotSessionResult result =
            RunPlotSession(record, ReadContext{}, PlotDestination::File(path), WorkedExample());
        EXPECT_EQ(result.outcome, PlotOutcome::kDone);
        EXPECT_FALSE(result.waitLimitReached);
        written[static_cast<int>(encoding)] = ReadAll(path);
    }
    EXPECT_EQ(written[0], kWorkedFileStream);
    EXPECT_LT(written[1].size(), written[0].size());
}
