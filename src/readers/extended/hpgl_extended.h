#pragma once
// HP-GL/2 as CAD plot drivers and instruments write it, for the extended reading. Coordinates
// stay drawing units as in the classic reading; scaling maps user units onto them.
//   PU PD PA PR        pen up / down, absolute / relative, in either order or mode
//   PE                 encoded polylines: pen up, absolute, fractional bits, 7- and 8-bit bases
//   IP IR SC RO IW PS  scaling points, user units (every SC form), rotation, soft-clip window
//   AA AR CI CT        arcs and circles, chords by angle (5 degrees at first) or by deviation
//   EA ER RA RR EW WG  rectangles and wedges, drawn as outlines; PM polygons as outlines too
//   LT                 dashes as in the classic reading
//   LB DT SI SR DI DR  labels through the big font, ended by the terminator or ";" as in the
//   LO CP              classic reading, with their size, direction, origin (LO), carriage
//                      return and line feed inside them, and the pen placed after them
//   IN DF              initialise, defaults
// Parameters: integers and decimals with signs, separated by commas, blanks or both, across line
// ends; a list ends at ";" or at the next mnemonic. Everything else is passed over with its
// parameters (quoted strings included); PCL and device-control escapes are stepped over.
// The reading is cut by role: the text into mnemonics and parameters (hpgl_tokens.h), user units
// to plotter units (hpgl_scaling.h), encoded polylines (pe_decoder.h), labels (hpgl_labels.h);
// hpgl_extended.cpp draws what the commands say.
#include "model/polyline.h"
#include "readers/read_context.h"

#include <cstddef>
#include <string>

namespace vellum {

class CHPGL2Extended {
public:
    CHPGL2Extended(CPolylineArray* target, const ReadContext& context);
    virtual ~CHPGL2Extended() = default;

    // Appends the file's polylines to the target. False, adding nothing, when the path is empty
    // or the file cannot be read; false too, with the target emptied and the context's reason
    // given, when the file asks for more points than it may (see read_limits.h); true otherwise.
    bool Read(const std::string& path);
    // The same over text in memory; a zero byte ends it as the end of the file does.
    bool ReadText(const char* text, size_t size);

private:
    CPolylineArray* target;
    ReadContext context;
};

} // namespace vellum
