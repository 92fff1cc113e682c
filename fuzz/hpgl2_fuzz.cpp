// Reads the input as an HP-GL/2 plot file, labels drawn with the shipped big font.
#include "readers/hpgl2reader.h"
#include "shipped_font.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader's text ends with a zero byte, as a file read into memory does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPolylineArray drawing;
    CHPGL2(&drawing, ReadContext{ShippedFont(), 1000}).ReadText(text.c_str());
    return 0;
}
