/*
 * Sends a drawing's polylines in stored order; a refused one does not stop the rest.
 */
#include "output/polyline_plot.h"

#include "output/plotter.h"

namespace vellum {

void PlotDrawing(const CPolylineArray& drawing, CPlotter& plotter)
{
    for (const CPolyline& polyline : drawing.Polylines()) plotter.SendPolyline(polyline.Points());
}

} // namespace vellum
