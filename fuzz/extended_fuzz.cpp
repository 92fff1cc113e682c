// libFuzzer target for the extended readers: the bytes as an HP-GL/2 text, then as a DXF file.
#include "model/polyline.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/read_context.h"
#include "shipped_font.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using vellum::CDXFExtended;
using vellum::CHPGL2Extended;
using vellum::Reading;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ReadContext context{ShippedFont(), 1000, Reading::Extended};
    CPolylineArray drawing;
    CHPGL2Extended(&drawing, context).ReadText(reinterpret_cast<const char*>(data), size);

    // dxflib reads files only: the bytes go through a private temporary file.
    char path[] = "/tmp/vellum-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    CPolylineArray dxf;
    CDXFExtended(&dxf, context).Read(path);
    unlink(path);
    return 0;
}
