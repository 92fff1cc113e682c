// Reads the input as a DXF drawing, text drawn with the shipped big font. The first byte picks
// the resolution.
#include "readers/dxfreader.h"
#include "shipped_font.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int resolution = data[0] == 0 ? 0 : data[0] * 8;
    CPolylineArray drawing;
    CDXF(&drawing, ReadContext{ShippedFont(), resolution}).ReadText(reinterpret_cast<const char*>(data + 1), size - 1);
    return 0;
}
