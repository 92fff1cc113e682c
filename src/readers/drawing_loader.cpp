#include "readers/drawing_loader.h"

#include "readers/dxfreader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/hpgl2reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

// How much of either end of a DXF is looked at to tell whether it is whole.
constexpr size_t kDxfEndWindow = 4096;

std::string ReadAt(int fd, off_t offset, size_t length)
{
    std::string bytes(length, '\0');
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, bytes.data() + got, length - got, offset + static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::string_view Trimmed(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

bool SameWord(std::string_view text, const char* word)
{
    return text.size() == std::strlen(word) && ::strncasecmp(text.data(), word, text.size()) == 0;
}

// Whether the text begins with a section: its first group (after 999 comments) is 0 SECTION.
bool OpensASection(std::string_view head)
{
    for (;;) {
        const size_t codeEnd = head.find('\n');
        if (codeEnd == std::string_view::npos) return false;
        const size_t valueEnd = head.find('\n', codeEnd + 1);
        const std::string_view code = Trimmed(head.substr(0, codeEnd));
        const std::string_view value =
            Trimmed(head.substr(codeEnd + 1, valueEnd == std::string_view::npos ? head.npos : valueEnd - codeEnd - 1));
        if (code != "999") return code == "0" && SameWord(value, "SECTION");
        if (valueEnd == std::string_view::npos) return false;
        head.remove_prefix(valueEnd + 1);
    }
}

// Whether the text's last group is 0 ENDSEC or 0 EOF; blanks, zero bytes and an end-of-file mark
// (Ctrl-Z) after it do not count.
bool EndsASection(std::string_view tail)
{
    const auto filler = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == 0x1a;
    };
    while (!tail.empty() && filler(tail.back())) tail.remove_suffix(1);
    const size_t valueStart = tail.rfind('\n');
    if (valueStart == std::string_view::npos) return false;
    const std::string_view value = Trimmed(tail.substr(valueStart + 1));
    const std::string_view before = tail.substr(0, valueStart);
    const size_t codeStart = before.rfind('\n');
    const std::string_view code = Trimmed(codeStart == std::string_view::npos ? before : before.substr(codeStart + 1));
    return code == "0" && (SameWord(value, "ENDSEC") || SameWord(value, "EOF"));
}

bool DxfCutShort(int fd, int64_t size)
{
    const size_t length = static_cast<size_t>(size);
    const size_t window = std::min(length, kDxfEndWindow);
    if (!OpensASection(ReadAt(fd, 0, window))) return false; // no sections: nothing to end inside
    return !EndsASection(ReadAt(fd, static_cast<off_t>(length - window), window));
}

} // namespace

DrawingKind DrawingFileKind(const std::string& path)
{
    if (path.empty()) return DrawingKind::kNone;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return DrawingKind::kNone;
    // The extension is what follows the last dot of the name; the folder part is not looked at.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A name that begins with its only dot (".dxf") is a hidden file without an extension.
    if (dot == std::string::npos || dot <= nameStart) return DrawingKind::kHpgl;
    return ::strcasecmp(path.c_str() + dot + 1, "dxf") == 0 ? DrawingKind::kDxf : DrawingKind::kHpgl;
}

DrawingRead ReadWhole(const std::string& path, DrawingKind kind, const std::function<bool()>& read)
{
    // The file open from the start shows a change made in place; what path names at the end shows
    // a file put in its place. Non-blocking, so that a FIFO is not waited for here.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return DrawingRead(read());
    }
    const FileStamp before = StampOfDescriptor(fd);
    DrawingRead result(DrawingRead::kUnreadable, before);
    if (read()) {
        if (StampOfDescriptor(fd) != before || StampOfPath(path) != before)
            result.status = DrawingRead::kChanged;
        else if (kind == DrawingKind::kDxf && DxfCutShort(fd, before.size))
            result.status = DrawingRead::kCutShort;
        else
            result.status = DrawingRead::kRead;
    }
    ::close(fd);
    return result;
}

DrawingRead ReadDrawing(const std::string& path, const ReadContext& context, CPolylineArray& drawing)
{
    drawing.Clear();
    const DrawingKind kind = DrawingFileKind(path);
    const bool dxf = kind == DrawingKind::kDxf;
    const DrawingRead read = ReadWhole(path, kind, [&] {
        if (context.reading == Reading::Extended)
            return dxf ? CDXFExtended(&drawing, context).Read(path) : CHPGL2Extended(&drawing, context).Read(path);
        if (dxf) return CDXF(&drawing, context).Read(path);
        return CHPGL2(&drawing, context).Read(path);
    });
    // What was read of a file that is not whole is not the drawing.
    if (!read) drawing.Clear();
    return read;
}

DrawingRead LoadDrawing(const std::string& path, const ReadContext& context, const Orientation& orientation,
                        CPolylineArray& drawing)
{
    const DrawingRead read = ReadDrawing(path, context, drawing);
    Orient(drawing, orientation);
    return read;
}

} // namespace vellum
