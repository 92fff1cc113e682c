// Reads the input as an HP-GL/2 plot file, labels drawn with the shipped big font: from memory,
// and from a file through the reader's own file path, which reads a small file and maps a large
// one. The file is the input as it is and, for the mapping, the input after enough command ends
// (';') to reach the size from which files are mapped, so the input ends where the mapping does.
// Every file must read as the same text read from memory does.
#include "readers/hpgl2reader.h"
#include "shipped_font.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vellum::PointSpan;

namespace {

// Files from this size on are mapped rather than read.
constexpr size_t kMappedFrom = 64 * 1024;

// A reading: whether the reader took the text (it refuses one that asks for too many points)
// and what it drew.
struct Reading {
    bool read = false;
    CPolylineArray drawing;
};

Reading ReadFromMemory(const std::string& text)
{
    Reading reading;
    reading.read = CHPGL2(&reading.drawing, ReadContext{ShippedFont(), 1000}).ReadText(text.c_str());
    return reading;
}

// The bytes through a private temporary file, read back by the reader.
Reading ReadFromFile(const std::string& bytes)
{
    Reading reading;
    char path[] = "/tmp/vellum-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
    close(fd);
    reading.read = CHPGL2(&reading.drawing, ReadContext{ShippedFont(), 1000}).Read(path);
    unlink(path);
    return reading;
}

// Both took the text, or both refused it, and drew the same.
bool Same(const Reading& x, const Reading& y)
{
    if (x.read != y.read) return false;
    const CPolylineArray& a = x.drawing;
    const CPolylineArray& b = y.drawing;
    if (a.GetCount() != b.GetCount()) return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const PointSpan p = a.Polylines()[i].Points(), q = b.Polylines()[i].Points();
        if (p.size() != q.size() || !std::equal(p.begin(), p.end(), q.begin())) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader's text ends with a zero byte, as a file read into memory does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading fromMemory = ReadFromMemory(text);
    if (!Same(ReadFromFile(text), fromMemory)) std::abort();

    // The mapped reading scans 64 KB more, which slows the fuzzer down many times over; it is
    // taken for one input length in eight, which the fuzzer reaches as easily as any other.
    if (size % 8 != 7) return 0;
    const std::string large = std::string(kMappedFrom, ';') + text;
    if (!Same(ReadFromFile(large), ReadFromMemory(large))) std::abort();
    return 0;
}
