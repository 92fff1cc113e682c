// Drawing polylines into the current OpenGL context: one line strip per polyline, fed from the
// points as they lie in memory.
#include "model/polyline.h"
#include "ui/line_strip.h"

#include <GL/gl.h>

static_assert(sizeof(PlotPoint) == 2 * sizeof(GLint), "points are fed to OpenGL as GLint pairs");

void DrawLineStrip(const std::vector<PlotPoint>& points)
{
    if (points.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_INT, 0, points.data());
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(points.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CPolyline::Draw() const
{
    DrawLineStrip(points);
}

void CPolylineArray::Draw() const
{
    for (const CPolyline& polyline : polylines) polyline.Draw();
}
