#include "preview/view_transform.h"

#include <algorithm>

double PaperWidthUnits(const PlotterSettings& settings)
{
    return static_cast<double>(settings.blockWidth) * 100 * settings.resolution * 0.39370078740157477;
}

WorldPoint ScreenToWorld(const ViewTransform& view, double paperUnits, int height, int x, int y)
{
    // Projection space is paperUnits / height units a pixel in both directions.
    const double unitsPerPixel = paperUnits / std::max(height, 1);
    const double px = x * unitsPerPixel;
    const double py = (static_cast<double>(height) - y) * unitsPerPixel;
    return {(px - view.panX) / view.zoom, (py - view.panY) / view.zoom};
}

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

std::vector<int64_t> BlockBoundaries(int blockCount, int32_t blockLengthUnits)
{
    std::vector<int64_t> xs;
    for (int k = 1; k <= blockCount; ++k) xs.push_back(static_cast<int64_t>(k) * blockLengthUnits);
    return xs;
}
