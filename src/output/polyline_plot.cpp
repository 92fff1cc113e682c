#include "output/polyline_plot.h"

#include "output/plotter.h"

namespace vellum {

void PlotDrawing(const CPolylineArray& drawing, CPlotter& plotter)
{
    for (const CPolyline& polyline : drawing.Polylines()) {
        const PointSpan points = polyline.Points();
        for (size_t i = 0; i < points.size(); ++i) {
            if (i == 0)
                plotter.MoveTo(points[i].x, points[i].y);
            else
                plotter.DrawTo(points[i].x, points[i].y);
        }
    }
}

} // namespace vellum
