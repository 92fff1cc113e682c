/*
 * Builds the calibration frame with its edge scales, and the settings that let it be plotted
 * unscaled in one block. Lengths are in millimetres until each is rounded to steps on its own, so
 * rounding errors do not add up along a scale. The drawing does not check the frame's lengths; the
 * length test is separate.
 */
#include "output/calibration_plot.h"

#include "model/units.h"

#include <cmath>

namespace vellum {
namespace {

constexpr int kScaleMm = 10;
constexpr double kMarginMm = 20; // room for the ticks beside the frame

// At 1016 dots per inch, 10 mm become 400 steps.
int32_t Steps(double mm, int resolution) { return RoundToUnit(mm * static_cast<double>(resolution) / 25.4); }

double TickMm(int mm) { return mm % 10 == 0 ? 5.0 : mm % 5 == 0 ? 3.5 : 2.0; }

void AddLine(CPolylineArray& drawing, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    CPolyline line;
    line.AddPoint(x0, y0);
    line.AddPoint(x1, y1);
    drawing.Add(line);
}

} // namespace

// At the least length, 30 mm, the two 10 mm scales of a side still have 10 mm between them.
bool CalibrationLengthFits(double mm) { return std::isfinite(mm) && mm >= 3 * kScaleMm && mm <= 100000; }

CPolylineArray CalibrationDrawing(const CalibrationFrame& frame, int resolution)
{
    const int32_t along = Steps(frame.alongMm, resolution);
    const int32_t across = Steps(frame.acrossMm, resolution);
    CPolylineArray drawing;
    CPolyline outline;
    for (const auto& [x, y] : {std::pair{0, 0}, {along, 0}, {along, across}, {0, across}, {0, 0}})
        outline.AddPoint(x, y);
    drawing.Add(outline);
    // Both ends count, so each scale has 11 ticks, with the 5 mm long ones at 0 and 10.
    for (int mm = 0; mm <= kScaleMm; ++mm) {
        const int32_t tick = Steps(TickMm(mm), resolution);
        // From each end of the bottom side inwards, below it.
        for (const int32_t x : {Steps(mm, resolution), along - Steps(mm, resolution)}) AddLine(drawing, x, 0, x, -tick);
        // From each end of the left side inwards, left of it.
        for (const int32_t y : {Steps(mm, resolution), across - Steps(mm, resolution)})
            AddLine(drawing, 0, y, -tick, y);
    }
    return drawing;
}

PlotterSettings CalibrationSettings(PlotterSettings settings, const CalibrationFrame& frame)
{
    settings.horzCompensation = 1.0f;
    settings.vertCompensation = 1.0f;
    settings.showBlock = false;
    // Block sizes are in metres: 1000 mm with a margin at both ends gives 1.04.
    settings.blockLength = static_cast<float>((frame.alongMm + 2 * kMarginMm) / 1000.0);
    settings.blockWidth = static_cast<float>((frame.acrossMm + 2 * kMarginMm) / 1000.0);
    return settings;
}

} // namespace vellum
