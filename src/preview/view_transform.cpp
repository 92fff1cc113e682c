#include "preview/view_transform.h"

#include <algorithm>
#include <cmath>

using vellum::ViewTransform;
using vellum::WorldPoint;

namespace vellum {

double PaperWidthUnits(const PlotterSettings& settings)
{
    return static_cast<double>(settings.blockWidth) * 100 * settings.resolution * 0.39370078740157477;
}

} // namespace vellum

WorldPoint ScreenToWorld(const ViewTransform& view, double paperUnits, int width, int height, int x, int y)
{
    // Worked out step by step with the roundings of the OpenGL transform the picture is drawn with:
    // the projection's and the view's factors are held there in single precision, and the combined
    // transform is inverted in double precision. The figures shown for the pointer are then those
    // of the point drawn under it, to the last digit.
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    // Projection space to -1 .. 1 across the window: the projection is paperUnits * w / h wide.
    const float projectX = 2.0f / static_cast<float>(paperUnits * w / h);
    const float projectY = 2.0f / static_cast<float>(paperUnits);
    // World to -1 .. 1: the view's zoom and pan, then the projection.
    const double scaleX = static_cast<double>(view.zoom) * projectX;
    const double scaleY = static_cast<double>(view.zoom) * projectY;
    const double shiftX = static_cast<double>(view.panX) * projectX - 1.0;
    const double shiftY = static_cast<double>(view.panY) * projectY - 1.0;
    // Its inverse, by cofactors over the determinant.
    const double det = scaleX * scaleY;
    const double inverse = 1.0 / det;
    const double invScaleX = scaleY * inverse;
    const double invScaleY = scaleX * inverse;
    const double invShiftX = -((shiftX * scaleY) * inverse);
    const double invShiftY = -((scaleX * shiftY) * inverse);
    const double weight = det * inverse;
    // The pixel in -1 .. 1, y up.
    const double ndcX = static_cast<double>(x) / w * 2 - 1;
    const double ndcY = static_cast<double>(height - y) / h * 2 - 1;
    return {(ndcX * invScaleX + invShiftX) / weight, (ndcY * invScaleY + invShiftY) / weight};
}

namespace vellum {

ViewTransform FitRect(const WorldRect& rect, double viewWidth, double viewHeight, bool clampLeft)
{
    const double centreX = (rect.minX + rect.maxX) / 2;
    const double centreY = (rect.minY + rect.maxY) / 2;
    const double width = rect.maxX - rect.minX;
    const double height = rect.maxY - rect.minY;

    double zoom = 0;
    if (width > 0) zoom = (viewWidth - 1) / width;
    if (height > 0) zoom = zoom > 0 ? std::min(zoom, (viewHeight - 1) / height) : (viewHeight - 1) / height;
    if (zoom <= 0) zoom = 1;

    ViewTransform view;
    view.zoom = static_cast<float>(zoom);
    view.panX = static_cast<float>(viewWidth / 2 - centreX + (1 - zoom) * centreX);
    view.panY = static_cast<float>(viewHeight / 2 - centreY + (1 - zoom) * centreY);
    if (clampLeft) ClampLeft(view);
    return view;
}

void WheelZoom(ViewTransform& view, int rotation, double wx, double wy)
{
    const float step = rotation > 0 ? 0.01f : -0.01f;
    const float newZoom = std::max(view.zoom + step, 0.01f);
    view.panX += static_cast<float>((view.zoom - newZoom) * wx);
    view.panY += static_cast<float>((view.zoom - newZoom) * wy);
    view.zoom = newZoom;
    ClampLeft(view);
}

void DragPan(ViewTransform& view, double sx, double sy, double wx, double wy)
{
    view.panX += static_cast<float>((wx - sx) * view.zoom);
    view.panY += static_cast<float>((wy - sy) * view.zoom);
    ClampLeft(view);
}

std::vector<int64_t> BlockBoundaries(int64_t blockCount, int32_t blockLengthUnits, double fromX, double toX,
                                     int64_t most)
{
    std::vector<int64_t> xs;
    if (blockCount <= 0 || blockLengthUnits <= 0 || most <= 0 || !(fromX <= toX)) return xs;
    const double length = blockLengthUnits;
    // The boundaries k * length with first <= k <= last lie in the range.
    const double lowest = std::max(1.0, std::ceil(fromX / length));
    const double highest = std::min(static_cast<double>(blockCount), std::floor(toX / length));
    if (lowest > highest) return xs;
    const auto first = static_cast<int64_t>(lowest);
    const auto last = static_cast<int64_t>(highest);
    const int64_t step = (last - first) / most + 1;
    xs.reserve(static_cast<size_t>((last - first) / step + 1));
    for (int64_t k = first; k <= last; k += step) xs.push_back(k * blockLengthUnits);
    return xs;
}

} // namespace vellum
