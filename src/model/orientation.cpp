/*
 * Reorients a drawing in place; the move comes last because a turn shifts the bounds.
 */
#include "model/orientation.h"

namespace vellum {

void Orient(CPolylineArray& drawing, const Orientation& orientation)
{
    if (orientation.turn) drawing.Rotate(90.0f);
    if (orientation.mirror) drawing.Mirror();
    if (orientation.toOrigin) drawing.MoveToOrigin();
}

} // namespace vellum
