// vellum-plot identify: asks the virtual plotter who it is over its pseudo-terminal.
#include "plot_support.h"
#include "support/virtual_plotter.h"

using namespace plottest;

namespace {

// Each test runs the real program as a child process and judges it by exit status, standard output
// and standard error, kept apart in Answer.
class IdentifyCommand : public PlotTest {
protected:
    struct Answer {
        int status = -1;
        std::string out, err;
    };
    Answer Identify(const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {ProgramBeside("vellum-plot"), "identify"};
        args.insert(args.end(), options.begin(), options.end());
        ChildProcess child(args, dir / "identify.err", true);
        Answer answer;
        // An empty string from ReadLine ends the loop, so a blank line in the output would also
        // cut off whatever follows it.
        for (std::string line = child.ReadLine(10000); !line.empty(); line = child.ReadLine(10000))
            answer.out += line + "\n";
        answer.status = child.Wait();
        // Read only after Wait, when the child has ended and its error text is complete.
        answer.err = ReadAll(dir / "identify.err");
        return answer;
    }
};

TEST_F(IdentifyCommand, PrintsWhatThePlotterAnswered)
{
    VirtualPlotter plotter(dir, {"--baud", "9600", "--buffer", "512", "--no-xon", "--model", "HP7550A"});
    ASSERT_TRUE(plotter.Started());
    const Answer run = Identify({"--device", plotter.device});
    EXPECT_EQ(run.status, 0) << run.err;
    // The model and the 512 bytes must match the options the plotter was started with above.
    EXPECT_EQ(run.out, plotter.device + "\n  model (OI;): HP7550A\n  identification (ESC.A): HP7550A,0\n"
                                        "  buffer (ESC.L): 512 bytes\n  status (OS;): 24\n");
}

TEST_F(IdentifyCommand, PlotterThatDoesNotAnswerInTimeIsSaidToHaveNotAnswered)
{
    // An answer that comes too late must count as none: both cases expect the same status and
    // text.
    for (const std::vector<std::string>& silence :
         {std::vector<std::string>{"--answer-never"}, std::vector<std::string>{"--answer-late", "1500"}}) {
        SCOPED_TRACE(silence.front());
        std::vector<std::string> options = {"--baud", "9600"};
        options.insert(options.end(), silence.begin(), silence.end());
        VirtualPlotter plotter(dir, options);
        ASSERT_TRUE(plotter.Started());
        const Answer run = Identify({"--device", plotter.device});
        // Silence gives status 1, while a device that cannot be asked at all gives 3.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, plotter.device + ": nothing answered (OI;, ESC.A, ESC.L, OS;)\n");
        EXPECT_NE(run.err.find("is the plotter on"), std::string::npos) << run.err;
    }
}

TEST_F(IdentifyCommand, NetworkPlotterIsNoLineToAskOver)
{
    // No plotter is started, since the refusal expected here concerns the kind of address, not a
    // failed connection.
    const Answer run = Identify({"--device", "127.0.0.1:9"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("cannot ask 127.0.0.1:9: only a serial line"), std::string::npos) << run.err;
}

} // namespace
