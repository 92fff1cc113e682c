#include "pen_mechanics.h"

#include "pen_path.h"

#include <cmath>

double PenMechanics::MoveTo(bool penDown, int64_t toX, int64_t toY)
{
    double seconds = 0;
    if (penDown != down) {
        seconds += pace.liftSeconds;
        if (down) ++lifts;
        down = penDown;
    }
    const double steps = std::hypot(double(toX - x), double(toY - y));
    (penDown ? downSteps : upSteps) += steps;
    seconds += steps / kStepsPerMm / (penDown ? pace.penMmPerS : pace.travelMmPerS);
    x = toX;
    y = toY;
    return seconds;
}

double PenMechanics::Execute(const std::string& text)
{
    // DMPL's opening ";:" leaves a colon before its first command.
    std::string command = text.substr(std::min(text.find_first_not_of(": \r\n"), text.size()));
    if (command.empty()) return 0;
    const std::string name = command.substr(0, 2);
    if (name == "IN") {
        relative = false;
        return MoveTo(false, 0, 0);
    }
    if (name == "PA" || name == "PR") relative = name == "PR";
    // DMPL moves are absolute pen-up and pen-down commands.
    if ((command[0] == 'U' || command[0] == 'D') && command.size() > 1 && command[1] != 'I')
        command = std::string("P") + command;
    if (command.rfind("PU", 0) != 0 && command.rfind("PD", 0) != 0 && command.rfind("PE", 0) != 0) return 0;
    // A pen command without coordinates only lifts or drops the pen.
    if (command.size() == 2 && command[1] != 'E') return MoveTo(command[1] == 'D', x, y);
    // Relative and encoded moves are read from 0, 0 and shifted to where the pen is.
    const bool fromPen = relative || command[1] == 'E';
    const int64_t fromX = fromPen ? x : 0, fromY = fromPen ? y : 0;
    bool ok = false;
    double seconds = 0;
    for (const PenStep& step : ReadPenPath((relative && command[1] != 'E' ? "PR;" : "") + command + ";", ok))
        seconds += MoveTo(step.down, fromX + step.x, fromY + step.y);
    return seconds;
}
