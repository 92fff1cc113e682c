#pragma once
// Marker files for the reader benchmarks, written from the generated markers of marker_gen.h:
// closed pieces, each with a dashed grain line and a text label, as CAD systems send them.
#include <cstdint>
#include <string>

namespace benchgen {

// An HP-GL/2 plot file of about targetBytes: PU/PD pieces, LT2 grain lines, DT/LB labels.
// Returns the size written, 0 when the file cannot be written.
int64_t WriteHpglMarker(const std::string& path, int64_t targetBytes, uint32_t seed = 20261215);

// A DXF drawing of about targetBytes in millimetres (at 1000 dpi): closed POLYLINE pieces, LINE
// grain lines and TEXT labels, CR LF line ends. Returns the size written, 0 on failure.
int64_t WriteDxfMarker(const std::string& path, int64_t targetBytes, uint32_t seed = 20261215);

} // namespace benchgen
