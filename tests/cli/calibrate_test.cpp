// vellum-plot calibrate: the calibration frame's plot file.
#include "plot_support.h"

using namespace plottest;

namespace {

class CalibrateCommand : public PlotTest {
protected:
    Run Calibrate(std::vector<std::string> args)
    {
        args.insert(args.begin(), {ProgramBeside("vellum-plot"), "calibrate"});
        ChildProcess child(args, dir / "calibrate.err", false);
        Run run;
        run.status = child.Wait();
        run.err = ReadAll(dir / "calibrate.err");
        return run;
    }
};

// At 254 dpi a millimetre is ten steps: a 30 by 30 mm frame is 300 steps a side, moved up and
// right by the 5 mm of the longest ticks; then the ticks of each millimetre from the ends of the
// bottom and the left side, 2 mm long, 3.5 mm at the fifth and 5 mm at the tenth. The operator's
// compensating factors do not take part.
TEST_F(CalibrateCommand, FrameWithMillimetreScalesAtItsEnds)
{
    const fs::path out = dir / "frame.plt";
    const Run run = Calibrate({"--along", "30", "--across", "30", "--set", "resolution=254", "--set",
                               "horzCompensation=0.5", "--set", "vertCompensation=1.5", "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string ticks;
    for (int mm = 1; mm <= 10; ++mm) {
        const int at = 50 + 10 * mm, back = 350 - 10 * mm;
        const int end = mm == 10 ? 0 : mm == 5 ? 15 : 30;
        const std::string e = std::to_string(end);
        ticks += "PU" + std::to_string(at) + ",50;PD" + std::to_string(at) + "," + e + ";";
        ticks += "PU" + std::to_string(back) + ",50;PD" + std::to_string(back) + "," + e + ";";
        ticks += "PU50," + std::to_string(at) + ";PD" + e + "," + std::to_string(at) + ";";
        ticks += "PU50," + std::to_string(back) + ";PD" + e + "," + std::to_string(back) + ";";
    }
    EXPECT_EQ(ReadAll(out), "IN;PU0,0;"
                            "PU50,50;PD350,50;PD350,350;PD50,350;PD50,50;"
                            "PU50,50;PD50,0;PU350,50;PD350,0;PU50,50;PD0,50;PU50,350;PD0,350;" +
                                ticks + "PU;PG;");
}

TEST_F(CalibrateCommand, DefaultFrameIsAMetreByHalfAMetre)
{
    const fs::path out = dir / "frame.plt";
    const Run run = Calibrate({"--set", "resolution=1016", "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // 40 steps a millimetre, moved by the 200 steps of the longest ticks.
    EXPECT_EQ(ReadAll(out).rfind("IN;PU0,0;PU200,200;PD40200,200;PD40200,20200;PD200,20200;PD200,200;", 0), 0u);
}

TEST_F(CalibrateCommand, LengthThatLeavesNoRoomForTheScalesIsAUsageError)
{
    for (const char* length : {"10", "-500", "abc", "200000"}) {
        const Run run = Calibrate({"--along", length, "-o", (dir / "frame.plt").string()});
        EXPECT_EQ(run.status, 2) << length;
        EXPECT_NE(run.err.find("--along needs a length in millimetres"), std::string::npos) << run.err;
    }
}

} // namespace
