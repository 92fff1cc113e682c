// Loads the input as an SHX font and strokes a text with it.
// Input: text length (1 byte), height selector (1 byte), angle selector (1 byte), the text, then
// the font file. The font goes through an in-memory file so that Load maps it like a real one.
#include "readers/shx.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const size_t textLength = data[0] % 64;
    const float height = 1.0f + static_cast<float>(data[1]) * 8.0f;
    const float angle = static_cast<float>(data[2]) * 1.5f;
    data += 3;
    size -= 3;
    if (textLength > size) return 0;
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    data += textLength;
    size -= textLength;

    static const int fd = memfd_create("shx_fuzz", 0);
    if (fd < 0) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    CSHX font;
    if (font.Load(path)) {
        CPolylineArray out;
        font.StrokeText(100.5f, -20.25f, text, out, height, angle);
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            const auto code =
                static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
            font.StrokeGlyph(0.0f, 0.0f, height, code, out);
        }
    }
    return 0;
}
