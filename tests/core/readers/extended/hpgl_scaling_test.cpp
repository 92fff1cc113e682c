// The scaling alone: where a user point lands after a run of IP, IR, SC, RO, PS, IN and DF.
#include "readers/extended/hpgl_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using vellum::HpglScaling;

namespace {

// One step of a case; Apply picks the HpglScaling method by name. Empty values stand for the
// command written bare, like the second IP of BareIPBringsThePageBack.
struct Command {
    std::string name;
    std::vector<double> values;
};

// Makes one call on scaling for one command, so a case's commands take effect in the order listed.
// A bare RO turns to 0. A name without a branch fails the test but does not stop it, so a misspelt
// command in the table shows.
void Apply(HpglScaling& scaling, const Command& c)
{
    // Without values data() may be null, so it is n that says there is nothing to read.
    const double* v = c.values.data();
    const int n = static_cast<int>(c.values.size());
    // The flag makes the values per cent of the page: IR 10,10,90,90 on 10000 by 7200 puts P2 at
    // 9000,6480.
    if (c.name == "IP" || c.name == "IR")
        scaling.InputP1P2(v, n, c.name == "IR");
    else if (c.name == "SC")
        scaling.Scale(v, n);
    else if (c.name == "RO")
        scaling.Rotate(n > 0 ? v[0] : 0.0);
    else if (c.name == "PS")
        scaling.PageSize(v, n);
    else if (c.name == "IN" || c.name == "DF")
        scaling.Reset(c.name == "IN");
    else
        ADD_FAILURE() << "no command " << c.name;
}

// In UserOriginOffThePoints 10 user units span 1000 plotter units each way. User x 0 is 5 units
// past -5 and lands at 100 + 5 * 100 = 600; user y 15 is 5 past 10 and lands at 200 + 5 * 100 =
// 700.
struct ScalingCase {
    const char* name;
    std::vector<Command> commands;
    double ux, uy; // a user point
    double x, y;   // where it lands in plotter units
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be shown
// as raw bytes.
void PrintTo(const ScalingCase& c, std::ostream* os) { *os << c.name; }

// The page is 10000 by 7200 units until a PS names another.
const ScalingCase kCases[] = {
    {"NoScaleIsPlotterUnits", {}, 123.0, -45.0, 123.0, -45.0},
    {"UserUnitsOverThePage", {{"SC", {0, 10, 0, 10}}}, 1.0, 1.0, 1000.0, 720.0},
    {"UserUnitsOverP1P2", {{"IP", {0, 0, 1000, 2000}}, {"SC", {0, 10, 0, 20}}}, 5.0, 5.0, 500.0, 500.0},
    {"UserOriginOffThePoints", {{"IP", {100, 200, 1100, 1200}}, {"SC", {-5, 5, 10, 20}}}, 0.0, 15.0, 600.0, 700.0},
    {"MirroredUserUnits", {{"SC", {10, 0, 0, 10}}}, 10.0, 10.0, 0.0, 7200.0},
    // Isotropic: 720 a unit both ways, the 2800 units left over across shared half and half.
    {"IsotropicCentred", {{"SC", {0, 10, 0, 10, 1}}}, 0.0, 0.0, 1400.0, 0.0},
    {"IsotropicFarCorner", {{"SC", {0, 10, 0, 10, 1}}}, 10.0, 10.0, 8600.0, 7200.0},
    {"IsotropicAllLeftOver", {{"SC", {0, 10, 0, 10, 1, 100, 0}}}, 0.0, 0.0, 2800.0, 0.0},
    {"IsotropicNoneLeftOver", {{"SC", {0, 10, 0, 10, 1, 0, 100}}}, 0.0, 0.0, 0.0, 0.0},
    // Point factor: SC xmin, factor, ymin, factor, 2 puts the user minimum at P1.
    {"PointFactor", {{"IP", {100, 100, 200, 200}}, {"SC", {5, 2, 10, 3, 2}}}, 6.0, 11.0, 102.0, 103.0},
    {"EmptyRangeIsIgnored", {{"SC", {0, 0, 0, 10}}}, 7.0, 7.0, 7.0, 7.0},
    {"ShortScaleEndsUserUnits", {{"SC", {0, 1, 0, 1}}, {"SC", {0, 1}}}, 7.0, 7.0, 7.0, 7.0},
    {"NewP1TakesP2Along", {{"IP", {100, 200}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 10100.0, 7400.0},
    {"BareIPBringsThePageBack", {{"IP", {0, 0, 10, 10}}, {"IP", {}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 10000.0, 7200.0},
    {"IRInPerCentOfThePage", {{"IR", {10, 10, 90, 90}}, {"SC", {0, 100, 0, 100}}}, 100.0, 100.0, 9000.0, 6480.0},
    {"PageSizeMovesP1P2", {{"PS", {20000, 15000}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 20000.0, 15000.0},
    {"OneSidedPageIsSquare", {{"PS", {5000}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 5000.0, 5000.0},
    {"QuarterTurnLaysThePageAcross", {{"RO", {90}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 7200.0, 10000.0},
    {"QuarterTurnIRAcross", {{"RO", {90}}, {"IR", {0, 0, 50, 50}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 3600.0, 5000.0},
    {"HalfTurnKeepsThePage", {{"RO", {180}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 10000.0, 7200.0},
    {"TurnBackRestoresThePage", {{"RO", {90}}, {"RO", {0}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 10000.0, 7200.0},
    {"TurnAfterScaleRescales", {{"SC", {0, 1, 0, 1}}, {"RO", {270}}}, 1.0, 1.0, 7200.0, 10000.0},
    {"DFKeepsP1P2",
     {{"IP", {0, 0, 100, 100}}, {"SC", {0, 1, 0, 1}}, {"DF", {}}, {"SC", {0, 1, 0, 1}}},
     1.0,
     1.0,
     100.0,
     100.0},
    {"DFEndsUserUnits", {{"SC", {0, 1, 0, 1}}, {"DF", {}}}, 3.0, 4.0, 3.0, 4.0},
    {"INBringsThePageBack", {{"IP", {0, 0, 100, 100}}, {"IN", {}}, {"SC", {0, 1, 0, 1}}}, 1.0, 1.0, 10000.0, 7200.0},
};

class HpglScalingCases : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(HpglScalingCases, PlacesTheUserPointAndBack)
{
    const ScalingCase& c = GetParam();
    HpglScaling scaling;
    // Order matters: in TurnAfterScaleRescales the RO comes after the SC, and 1,1 must still land
    // at 7200,10000, the corner of the turned page.
    for (const Command& command : c.commands) Apply(scaling, command);
    double x, y;
    scaling.ToPlotter(c.ux, c.uy, x, y);
    EXPECT_NEAR(x, c.x, 1e-9);
    EXPECT_NEAR(y, c.y, 1e-9);
    double ux, uy;
    // Takes the computed x and y, not the table's, so ToUser is checked as the inverse of what
    // ToPlotter just gave.
    scaling.ToUser(x, y, ux, uy);
    EXPECT_NEAR(ux, c.ux, 1e-9);
    EXPECT_NEAR(uy, c.uy, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Commands, HpglScalingCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HpglScaling, TurnsAreQuarterTurnsOfAnyAngle)
{
    // Angles go to the nearest quarter turn and wrap into 0 to 270: 89.6 gives 90, and -450 plus
    // two full turns gives 270. 135 lies midway between two turns and takes the lower one; NAN
    // counts as no turn.
    const struct {
        double degrees;
        int turn;
    } kTurns[] = {{0, 0}, {90, 90}, {89.6, 90}, {135, 90}, {180, 180}, {450, 90}, {-90, 270}, {-450, 270}, {NAN, 0}};
    for (const auto& t : kTurns) {
        HpglScaling scaling;
        scaling.Rotate(t.degrees);
        EXPECT_EQ(scaling.Rotation(), t.turn) << t.degrees;
    }
}

// Over 20 user units P1 to P2 spans 1000 by 2000, so a unit is 50 across and 100 up: a step of 2
// is 100 and one of -2 is -200. Neither P1's 500 nor the user minimum of -10 enters, as they would
// for a point.
TEST(HpglScaling, RelativeStepsTakeTheFactorsOnly)
{
    HpglScaling scaling;
    const double ip[] = {500, 500, 1500, 2500}, sc[] = {-10, 10, -10, 10};
    scaling.InputP1P2(ip, 4, false);
    scaling.Scale(sc, 4);
    EXPECT_DOUBLE_EQ(scaling.StepX(2.0), 100.0);
    EXPECT_DOUBLE_EQ(scaling.StepY(-2.0), -200.0);
    EXPECT_DOUBLE_EQ(scaling.SpanX(), 1000.0);
    EXPECT_DOUBLE_EQ(scaling.SpanY(), 2000.0);
}

} // namespace
