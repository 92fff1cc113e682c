/*
 * Feeds polylines and loose segments to the current OpenGL context through client-side vertex
 * arrays. The pointer is aimed straight at the points' own memory, so nothing is copied first.
 */
#include "ui/polyline_draw.h"

#include <GL/gl.h>

static_assert(sizeof(PlotPoint) == 2 * sizeof(GLint), "points are fed to OpenGL as GLint pairs");

namespace vellum {

void DrawLineStrips(const CPolylineArray& drawing)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const CPolyline& polyline : drawing.Polylines()) {
        const PointSpan points = polyline.Points();
        if (points.empty()) continue;
        glVertexPointer(2, GL_INT, 0, points.data());
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(points.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawLineVertices(const std::vector<float>& vertices)
{
    // One segment takes four floats, so fewer hold nothing to draw.
    if (vertices.size() < 4) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    // Two floats make a vertex: 8 floats give 4 vertices, which GL_LINES joins into 2 segments.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace vellum
