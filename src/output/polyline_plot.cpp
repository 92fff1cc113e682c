// The drawing classes feed the command writer; their results are not looked at and nothing is retried.
#include "model/polyline.h"
#include "output/plotter.h"

void CPolyline::Plot(CPlotter& plotter) const
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            plotter.MoveTo(points[i].x, points[i].y);
        else
            plotter.DrawTo(points[i].x, points[i].y);
    }
}

void CPolylineArray::Plot(CPlotter& plotter) const
{
    for (const CPolyline& pl : polylines) pl.Plot(plotter);
}
