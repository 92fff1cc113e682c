/*
 * Scans a drawing's raw text for commands or entities and gathers their names, without building
 * any geometry. ClassicPassesOver reads the file and hands it to ScanHpgl or ScanDxf, which walk
 * it once and report through NotePassedOver, so a name appears once however often it is met.
 * Nothing is kept between calls.
 */
#include "readers/extended/passed_over.h"

#include "readers/file_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vellum {

namespace {

inline bool IsLetter(char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

void ScanHpgl(const char* p, const char* end, std::vector<std::string>& names)
{
    char terminator = 3;
    // A mnemonic needs two bytes, and a zero byte ends the scan early.
    while (p + 1 < end && *p) {
        if (!IsLetter(p[0]) || !IsLetter(p[1])) {
            ++p;
            continue;
        }
        const int a = p[0] & ~0x20, b = p[1] & ~0x20;
        p += 2;
        switch ((a << 8) | b) {
        case ('P' << 8) | 'E': NotePassedOver(names, "PE"); break;
        case ('P' << 8) | 'R': NotePassedOver(names, "PR"); break;
        case ('A' << 8) | 'A':
        case ('A' << 8) | 'R':
        case ('C' << 8) | 'I': NotePassedOver(names, "arcs"); break;
        case ('S' << 8) | 'C':
            if (HpglScalingOn(p)) NotePassedOver(names, "SC");
            break;
        case ('D' << 8) | 'T':
            if (p < end && *p) terminator = *p++;
            break;
        case ('L' << 8) | 'B':
            // The label's end is part of it, as the reader takes it: a letter chosen as the
            // terminator starts no command.
            while (p < end && *p && *p != terminator && *p != ';') ++p;
            if (p < end && *p) ++p;
            break;
        default: break;
        }
    }
}

// One line of a DXF file, without its line end and the blanks around it.
bool NextLine(const char*& p, const char* end, const char*& begin, const char*& stop)
{
    if (p >= end) return false;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = nl ? nl : end;
    begin = p;
    stop = lineEnd;
    while (begin < stop && (*begin == ' ' || *begin == '\t')) ++begin;
    while (stop > begin && (stop[-1] == '\r' || stop[-1] == ' ' || stop[-1] == '\t')) --stop;
    // A last line without a newline still counts; p then stands at end and the next call returns
    // false.
    p = nl ? nl + 1 : end;
    return true;
}

bool Is(const char* begin, const char* stop, const char* word)
{
    const size_t n = std::strlen(word);
    // The length is compared first, so ARC does not match a longer word that begins with it.
    return static_cast<size_t>(stop - begin) == n && std::memcmp(begin, word, n) == 0;
}

void ScanDxf(const char* p, const char* end, std::vector<std::string>& names)
{
    static const char* const kEntities[] = {"LWPOLYLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "MTEXT"};
    bool inInsert = false;
    const char *codeBegin, *codeEnd, *valueBegin, *valueEnd;
    // A DXF file alternates group code and value lines, so two are read per turn; a code left
    // without its value ends the loop.
    while (NextLine(p, end, codeBegin, codeEnd) && NextLine(p, end, valueBegin, valueEnd)) {
        const int code = std::atoi(std::string(codeBegin, codeEnd).c_str());
        if (code == 0) {
            // Group 0 opens the next entity, so this also ends the insert before it.
            inInsert = Is(valueBegin, valueEnd, "INSERT");
            for (const char* name : kEntities)
                if (Is(valueBegin, valueEnd, name)) NotePassedOver(names, name);
            continue;
        }
        if (!inInsert) continue;
        const double v = std::atof(std::string(valueBegin, valueEnd).c_str());
        // Groups 10 and 20 are the position, 50 the rotation, 41 and 42 scales, 70 and 71 column
        // and row counts. Values equal to the defaults do not count: a scale of 1 passes, 2 is
        // noted.
        const bool moved = ((code == 10 || code == 20 || code == 50) && v != 0.0) ||
                           ((code == 41 || code == 42) && v != 1.0) || ((code == 70 || code == 71) && v > 1.0);
        if (moved) {
            NotePassedOver(names, "INSERT");
            // One differing value is enough; the insert's other groups are skipped.
            inInsert = false;
        }
    }
}

} // namespace

void NotePassedOver(std::vector<std::string>& names, const char* name)
{
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

bool HpglScalingOn(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    // strchr also finds the closing zero of its set, so an empty text has to be ruled out first.
    return *text != '\0' && std::strchr("+-.0123456789", *text) != nullptr;
}

std::vector<std::string> ClassicPassesOver(const std::string& path, bool dxf)
{
    std::vector<std::string> names;
    FileBuffer file;
    if (!file.Read(path)) return names;
    if (dxf)
        ScanDxf(file.Data(), file.Data() + file.Size(), names);
    else
        ScanHpgl(file.Data(), file.Data() + file.Size(), names);
    return names;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

} // namespace vellum
