#pragma once
// DXF drawings of other CAD programs, for the extended reading. The groups are decoded by
// Debian's dxflib; this reader keeps the drawing's structure and turns it into polylines:
//   sections      $INSUNITS of the header (0, no unit, counts as millimetres); model space only
//   blocks        drawn only through INSERT: base point, scales (negative ones mirror), rotation,
//                 column and row arrays, nesting to a depth limit, cycles not drawn; the visible
//                 ATTRIBs of an insert; the picture block of a DIMENSION
//   LINE          in any group order
//   POLYLINE      with bulges, closed by bit 1 of group 70; LWPOLYLINE likewise
//   ARC CIRCLE ELLIPSE SPLINE   flattened to within 0.1 mm (splines by control points, knots and
//                 weights, or through their fit points)
//   TEXT ATTRIB   through the big font, with alignment points, width factor and oblique angle
//   MTEXT         plain text: formatting codes removed, \P a new line, wrapped at its width
//   SOLID TRACE 3DFACE LEADER   outlines
//   garment patterns   AAMA and ASTM D6673 files (garment_pattern.h): units from the piece text,
//                 layers drawn by their role (garment_layers.h), drill holes and notch POINTs as
//                 marks, the pieces of ReadContext::garmentSize only when it is given
// Entities whose extrusion is not (0, 0, 1) are placed by the arbitrary-axis rule. A binary DXF
// is refused.
// The reading is cut by role: text decoding (dxf_text.h), the collector of dxflib's callbacks
// (dxf_collector.h) into the drawing they share (dxf_drawing.h), and the emitter of polylines
// (dxf_emitter.h); dxf_extended.cpp streams the one into the other and reads again when it must.
#include "model/polyline.h"
#include "readers/read_context.h"

#include <string>

namespace vellum {

class CDXFExtended {
public:
    CDXFExtended(CPolylineArray* target, const ReadContext& context);
    virtual ~CDXFExtended() = default;

    // Appends the drawing's polylines to the target. False, adding nothing, when the path is
    // empty, the file cannot be read or it is a binary DXF; false too, with the target emptied
    // and the context's reason given, when the file asks for more than it may (counts beyond what
    // its bytes could hold, more points than read_limits.h allows, blocks nested deeper than 16);
    // true otherwise.
    bool Read(const std::string& path);

private:
    CPolylineArray* target;
    ReadContext context;
};

} // namespace vellum
