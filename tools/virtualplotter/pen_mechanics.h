#pragma once
// How long a pen plotter takes to carry out each command it reads: the pen moves at one speed
// down and at another up, and each lift or drop of the pen costs a fixed time. Plotter steps are
// 0.025 mm (40 to the millimetre), as HP-GL plotters count. It reads HP-GL (absolute, relative
// and PE encoded moves) and DMPL (U and D), and adds up the pen's figures as it goes.
#include <cstdint>
#include <string>

struct PenPace {
    double penMmPerS = 400;    // drawing
    double travelMmPerS = 600; // pen up
    double liftSeconds = 0.03; // each lift and each drop
};

class PenMechanics {
public:
    explicit PenMechanics(PenPace chosen) : pace(chosen) {}

    // The seconds one command takes (without its ';').
    double Execute(const std::string& command);

    double PenDownMm() const { return downSteps / kStepsPerMm; }
    double PenUpMm() const { return upSteps / kStepsPerMm; }
    long Lifts() const { return lifts; }

    static constexpr double kStepsPerMm = 40;

private:
    double MoveTo(bool penDown, int64_t toX, int64_t toY);

    PenPace pace;
    bool relative = false;
    bool down = false;
    int64_t x = 0, y = 0;
    double downSteps = 0, upSteps = 0;
    long lifts = 0;
};
