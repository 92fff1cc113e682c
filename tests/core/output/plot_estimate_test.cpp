/*
 * Checks a plot's predicted pen travel, lifts, paper and byte count by running the same job on a
 * fake plotter and measuring what was sent. One list of entries and one loader feed both sides,
 * under each pairing of three encodings and two travel orders. The written stream is decoded into
 * pen positions, and the distances between them are summed for comparison.
 */
#include "output/plot_estimate.h"

#include "model/block_layout.h"
#include "output/plotter.h"
#include "output_fakes.h"
#include "pen_path.h"
#include "support/graded_nest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vellum::OutputEncoding;
using vellum::TravelOrder;

// The estimate against the stream the plotter gets for the same job, read back to the pen's path.
TEST(EstimatePlot, MatchesTheStreamThePlotterGetsInEveryEncodingAndOrder)
{
    const CPolylineArray nest = MakeGradedNest(5, 6, 3);
    PlotterSettings settings;
    settings.flowControl = 0;
    // Counted with the job's own settings, so that the first entry's range, 0 to blocks - 1,
    // covers the whole nest.
    const int blocks =
        vellum::LayOutBlocks(nest, vellum::BlockLengthUnits(settings), vellum::BlockWidthUnits(settings)).blocks;
    // The second entry is skipped: it does not load.
    const std::vector<PlotItem> items = {PlotItem{"nest.plt", 0, blocks - 1}, PlotItem{"gone.plt", 0, 0},
                                         PlotItem{"nest.plt", 1, 1, true}};
    const auto load = [&nest](const std::string& path, CPolylineArray& d) {
        if (path != "nest.plt") return false;
        d = nest;
        return true;
    };
    for (OutputEncoding encoding :
         {OutputEncoding::kClassic, OutputEncoding::kCompact, OutputEncoding::kPolylineEncoded})
        for (TravelOrder order : {TravelOrder::kAsDrawn, TravelOrder::kShortest}) {
            SCOPED_TRACE(std::string(vellum::EncodingChoice::Name(encoding)) + " " + vellum::TravelOrderName(order));
            // A new device for each pairing, so the written stream holds this job alone.
            FakeSerialPlotter device;
            device.plotter.SetEncoding(vellum::EncodingChoice{encoding, 64});
            device.plotter.SetOrder(order);
            vellum::NoProgress progress;
            vellum::PlotToDevice(settings, items, device.plotter, progress, load, nullptr);
            const std::string& stream = device.line->written;
            bool ok = false;
            const auto path = ReadPenPath(stream, ok);
            ASSERT_TRUE(ok);
            double down = 0, up = 0;
            int64_t lifts = 0;
            for (size_t i = 1; i < path.size(); ++i) {
                // A move belongs to the pen state at its end: from (0,0) to (300,400) with the pen
                // down there adds 500 to down.
                const double length = std::hypot(static_cast<double>(path[i].x - path[i - 1].x),
                                                 static_cast<double>(path[i].y - path[i - 1].y));
                (path[i].down ? down : up) += length;
                // Down, up, up counts as one lift, since only the change matters.
                if (path[i - 1].down && !path[i].down) ++lifts;
            }
            const vellum::PlotEstimate estimate =
                vellum::EstimatePlot(settings, items, load, vellum::EncodingChoice{encoding, 64}, order);
            EXPECT_NEAR(estimate.penDownUnits, down, 1e-6 * down);
            EXPECT_NEAR(estimate.penUpUnits, up, 1e-6 * up);
            EXPECT_EQ(estimate.lifts, lifts);
            EXPECT_EQ(estimate.streamBytes, stream.size());
            EXPECT_EQ(estimate.skipped, std::vector<size_t>{1});
            // The first entry takes all its blocks and the third just block 1, while the skipped
            // one uses no paper: 4 blocks would give 5 lengths.
            EXPECT_EQ(estimate.paperUnits, (static_cast<int64_t>(blocks) + 1) * vellum::BlockLengthUnits(settings));
        }
}

} // namespace
