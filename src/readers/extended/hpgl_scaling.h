#pragma once
// The HP-GL/2 scaling, from user units to the plotter units of the drawing: the scaling points
// P1 and P2 (IP, IR), the page they start from (PS), user units between them (SC, every form),
// and the quarter turn (RO) that lays the page the other way. A pure transform of the commands'
// parameters: it draws nothing, and the reader asks it where points go.
namespace vellum {

class HpglScaling {
public:
    // P2 while no PS names a page: the 10000 by 7200 units from P1 that A4 and letter plotters
    // have, which instrument plots are scaled for.
    static constexpr double kDefaultPageX = 10000.0;
    static constexpr double kDefaultPageY = 7200.0;

    // IN (all) or DF: no user units; IN also brings P1 and P2 back to the page and the turn to 0.
    void Reset(bool all);
    // IP (relativeToPage false) or IR (in per cent of the page) with count parameters: none sets
    // P1 and P2 to the page, two move P1 and take P2 along, four set both.
    void InputP1P2(const double* values, int count, bool relativeToPage);
    // SC with count parameters: fewer than four end user units.
    void Scale(const double* values, int count);
    // RO: the turn in degrees, taken to a quarter turn (0, 90, 180 or 270).
    void Rotate(double degrees);
    // PS: the page's length and width (one value: a square page); P1 and P2 go to its corners.
    void PageSize(const double* values, int count);

    // A point in user units to plotter units, and back.
    void ToPlotter(double ux, double uy, double& x, double& y) const
    {
        x = ax * ux + bx;
        y = ay * uy + by;
    }
    void ToUser(double x, double y, double& ux, double& uy) const
    {
        ux = (x - bx) / ax;
        uy = (y - by) / ay;
    }
    // A relative move in user units to plotter units.
    double StepX(double du) const { return ax * du; }
    double StepY(double du) const { return ay * du; }

    int Rotation() const { return rotation; }
    // P2 - P1, which relative label sizes and directions are measured against.
    double SpanX() const { return p2x - p1x; }
    double SpanY() const { return p2y - p1y; }

private:
    void Compute();

    double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;
    double p1x = 0.0, p1y = 0.0, p2x = kDefaultPageX, p2y = kDefaultPageY;
    double pageX = kDefaultPageX, pageY = kDefaultPageY;
    double sc[7] = {};
    int scCount = 0;
    int rotation = 0;
};

} // namespace vellum
