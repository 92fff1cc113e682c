#pragma once
// The preview's view transform, free of any drawing API: a world point p (plotter units) is shown
// at pan + zoom * p in projection space, where at zoom 1 the paper width fills the window height.
#include "model/plotter_settings.h"
#include "model/rect.h"

#include <cstdint>
#include <vector>

namespace vellum {

struct ViewTransform {
    float panX = 0;
    float panY = 0;
    float zoom = 1;
};

using WorldRect = Rect<double>;

struct WorldPoint {
    double x = 0;
    double y = 0;
};

// The paper width in plotter units (not rounded): the height of the projection.
double PaperWidthUnits(const PlotterSettings& settings);

} // namespace vellum

// The world point under window pixel (x, y), counted from the top left corner of a window of
// width x height pixels, when the projection is paperUnits high (y up, from the window's lower
// edge) and as wide as the window's shape makes it.
vellum::WorldPoint ScreenToWorld(const vellum::ViewTransform& view, double paperUnits, int width, int height, int x,
                                 int y);

namespace vellum {

// Zoom and pan so that rect sits in the middle of a window whose world size at zoom 1 is
// (viewWidth, viewHeight). With clampLeft a rect narrower than the window starts at its left edge.
// A rect without extent in one direction is fitted by the other; a single point keeps zoom 1.
ViewTransform FitRect(const WorldRect& rect, double viewWidth, double viewHeight, bool clampLeft);

// One wheel notch (rotation > 0 zooms in by 0.01, else out by 0.01, never below 0.01), keeping the
// world point (wx, wy) under the pointer in place, then the left clamp.
void WheelZoom(ViewTransform& view, int rotation, double wx, double wy);

// Right-drag: moves the view by the world distance from (sx, sy) to (wx, wy), then the left clamp.
void DragPan(ViewTransform& view, double sx, double sy, double wx, double wy);

// The plot view never shows empty space left of x = 0.
inline void ClampLeft(ViewTransform& view)
{
    if (view.panX > 0) view.panX = 0;
}

// x of the dashed block boundaries from fromX to toX when all blocks lie in one row along the
// paper: one at the end of every block, none at x = 0. Where more than most lie there (blocks
// narrower than a pixel), every n-th is given, n as small as keeps them to most: the picture looks
// the same and costs what the window holds, not what the drawing asks.
std::vector<int64_t> BlockBoundaries(int64_t blockCount, int32_t blockLengthUnits, double fromX, double toX,
                                     int64_t most);

} // namespace vellum
