// The virtual plotter's mechanics: it carries out each command at the pen's pace before it takes
// the next out of its buffer, so a sender is held and the job lasts as long as the plot.
#include "plot_support.h"
#include "support/virtual_plotter.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace plottest;

namespace {

class VirtualPlotterMechanics : public PlotTest {};

TEST_F(VirtualPlotterMechanics, TakesThePlotsTimeAndHoldsTheSenderMeanwhile)
{
    // 700 mm down at 1400 mm/s, 400 mm up at 1600 mm/s, one drop and one lift of 50 ms: 0.85 s.
    VirtualPlotter plotter(dir, {"--baud", "115200", "--buffer", "16", "--pen-speed", "1400", "--travel-speed", "1600",
                                 "--lift-ms", "50"});
    ASSERT_TRUE(plotter.Started()) << plotter.device;
    const int line = ::open(plotter.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    termios t{};
    ::tcgetattr(line, &t);
    ::cfmakeraw(&t);
    t.c_iflag |= IXON; // the kernel holds our writes on XOFF
    ::tcsetattr(line, TCSANOW, &t);
    const std::string stream = "IN;PU0,0;PD16000,0;PD16000,12000;PU0,12000;PU;PG;";
    ASSERT_EQ(::write(line, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    ASSERT_TRUE(plotter.WaitForFigure("received", double(stream.size()), 10000));
    ::close(line);
    EXPECT_EQ(plotter.Stop(), 0);
    EXPECT_EQ(plotter.Received(), stream);
    EXPECT_NEAR(plotter.Figure("pen_down_m"), 0.7, 1e-6);
    EXPECT_NEAR(plotter.Figure("pen_up_m"), 0.4, 1e-6);
    EXPECT_EQ(plotter.Figure("lifts"), 1);
    EXPECT_NEAR(plotter.Figure("plot_seconds"), 0.85, 0.05);
    // The last commands could only be read once the first moves were made.
    EXPECT_GE(plotter.Figure("seconds"), 0.25);
    EXPECT_GE(plotter.Figure("xoff"), 1);
}

} // namespace
