#include "readers/dxfreader.h"

#include "model/units.h"
#include "readers/file_buffer.h"
#include "readers/shx.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

using vellum::PointSpan;

namespace {

// The longest piece of a line taken at once; a longer line is read as several lines.
constexpr size_t kMaxLine = 255;
// What a group code line that is not a number counts as: a code that no entity reads.
constexpr int kNotACode = INT_MIN;

inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class Word {
    None,
    Line,
    Polyline,
    Text,
    Vertex,
    Seqend
};

bool EqualsIgnoringCase(const char* begin, const char* end, const char* word)
{
    for (const char* p = begin; p < end; ++p, ++word) {
        if (*word == '\0' || (*p | 0x20) != (*word | 0x20)) return false;
    }
    return *word == '\0';
}

Word FirstWord(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin)) ++begin;
    const char* wordEnd = begin;
    while (wordEnd < end && !IsBlank(*wordEnd)) ++wordEnd;
    switch (wordEnd - begin) {
    case 4:
        if (EqualsIgnoringCase(begin, wordEnd, "line")) return Word::Line;
        if (EqualsIgnoringCase(begin, wordEnd, "text")) return Word::Text;
        break;
    case 6:
        if (EqualsIgnoringCase(begin, wordEnd, "vertex")) return Word::Vertex;
        if (EqualsIgnoringCase(begin, wordEnd, "seqend")) return Word::Seqend;
        break;
    case 8:
        if (EqualsIgnoringCase(begin, wordEnd, "polyline")) return Word::Polyline;
        break;
    default: break;
    }
    return Word::None;
}

// "%d" after leading blanks; a value beyond the int range saturates.
bool ParseInt(const char* begin, const char* end, int& value)
{
    while (begin < end && IsBlank(*begin)) ++begin;
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && *begin == '-') return false;
    }
    long long v = 0;
    const auto r = std::from_chars(begin, end, v);
    if (r.ec == std::errc::invalid_argument) return false;
    if (r.ec == std::errc::result_out_of_range) v = (*begin == '-') ? LLONG_MIN : LLONG_MAX;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

// "%f" as the C library scans it (blanks, sign, exponent, inf, nan), in the C locale whatever
// the program's locale is; a line that is not a number leaves the value as it was.
void ParseFloat(const char* begin, const char* end, float& value)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char text[kMaxLine + 1];
    const size_t length = static_cast<size_t>(end - begin);
    std::memcpy(text, begin, length);
    text[length] = '\0';
    char* stop = nullptr;
    const float v = strtof_l(text, &stop, cLocale);
    if (stop != text) value = v;
}

inline int32_t RoundUnits(float v) { return vellum::RoundToUnit(static_cast<double>(v)); }

} // namespace

CDXF::CDXF(CPolylineArray* targetDrawing, const ReadContext& readContext) : target(targetDrawing), context(readContext)
{}

bool CDXF::Read(const std::string& path)
{
    vellum::FileBuffer file;
    if (!file.Read(path)) return false;
    return ReadText(file.Data(), file.Size());
}

bool CDXF::ReadText(const char* text, size_t size)
{
    pos = text;
    end = text + size;
    budget = vellum::PointBudget(size);
    Line line;
    try {
        while (NextLine(line)) {
            switch (FirstWord(line.begin, line.end)) {
            case Word::Line: ReadLineEntity(); break;
            case Word::Polyline: ReadPolylineEntity(); break;
            case Word::Text: ReadTextEntity(); break;
            default: break;
            }
        }
    } catch (const vellum::ReadRefused& refused) {
        target->Clear();
        if (context.refusal) *context.refusal = refused.refusal;
        pos = end = nullptr;
        return false;
    }
    pos = end = nullptr;
    return true;
}

bool CDXF::NextLine(Line& line)
{
    if (pos >= end) return false;
    const size_t left = static_cast<size_t>(end - pos);
    const size_t window = left < kMaxLine + 1 ? left : kMaxLine + 1;
    const char* lf = static_cast<const char*>(std::memchr(pos, '\n', window));
    const char* contentEnd;
    const char* next;
    if (lf) {
        // CR LF is one line end, as a text-mode read gives it.
        const bool crlf = lf > pos && lf[-1] == '\r';
        contentEnd = crlf ? lf - 1 : lf;
        const size_t length = static_cast<size_t>(contentEnd - pos) + 1; // with the line end
        next = lf + 1;
        if (length > kMaxLine) next = contentEnd = pos + kMaxLine;
    } else {
        next = contentEnd = pos + (window < kMaxLine ? window : kMaxLine);
    }
    // A zero byte ends the line's text, as it ends a C string.
    const char* zero = static_cast<const char*>(std::memchr(pos, '\0', static_cast<size_t>(contentEnd - pos)));
    line.begin = pos;
    line.end = zero ? zero : contentEnd;
    pos = next;
    return true;
}

bool CDXF::ReadCode(int& code)
{
    Line line;
    if (!NextLine(line)) return false;
    if (!ParseInt(line.begin, line.end, code)) code = kNotACode;
    return true;
}

bool CDXF::FindGroup(int code, float& value)
{
    int found;
    Line line;
    do {
        if (!ReadCode(found) || !NextLine(line)) return false;
    } while (found != code);
    ParseFloat(line.begin, line.end, value);
    return true;
}

float CDXF::ToDrawingUnits(float millimetres) const
{
    return millimetres * static_cast<float>(context.resolution) * 0.03937008f;
}

// An entity cut off by the end of the file adds nothing.
void CDXF::ReadLineEntity()
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!FindGroup(10, x1) || !FindGroup(20, y1) || !FindGroup(11, x2) || !FindGroup(21, y2)) return;
    // As two AddPoint calls would leave it: a line whose ends meet keeps one point.
    const PlotPoint ends[2] = {{RoundUnits(ToDrawingUnits(x1)), RoundUnits(ToDrawingUnits(y1))},
                               {RoundUnits(ToDrawingUnits(x2)), RoundUnits(ToDrawingUnits(y2))}};
    budget.Spend(3);
    target->AddPoints(PointSpan(ends, ends[0] == ends[1] ? 1 : 2));
}

void CDXF::ReadPolylineEntity()
{
    bool closed = false;
    Line line;
    for (;;) {
        int code;
        if (!ReadCode(code)) return;
        if (code == 0) break;
        if (!NextLine(line)) return;
        int flag;
        if (code == 70) closed = ParseInt(line.begin, line.end, flag) && flag == 1;
    }
    CPolyline& polyline = vertices;
    polyline.Clear();
    for (;;) {
        if (!NextLine(line)) return;
        const Word word = FirstWord(line.begin, line.end);
        if (word == Word::Seqend) break;
        if (word != Word::Vertex) continue;
        float x = 0, y = 0;
        if (!FindGroup(10, x) || !FindGroup(20, y)) return;
        polyline.AddPoint(RoundUnits(ToDrawingUnits(x)), RoundUnits(ToDrawingUnits(y)));
        if (!NextLine(line)) return; // the code line of the vertex's Z value
    }
    if (closed && polyline.GetCount() > 0) {
        const PlotPoint first = polyline.Points().front();
        polyline.AddPoint(first.x, first.y);
    }
    budget.Spend(1 + static_cast<uint64_t>(polyline.GetCount()));
    target->Add(polyline); // a copy into the drawing's blocks; the room is kept for the next
}

void CDXF::ReadTextEntity()
{
    std::string text;
    float x = 0, y = 0, height = 5, rotation = 0;
    for (;;) {
        int code;
        if (!ReadCode(code)) return;
        if (code == 0) break;
        Line value;
        if (!NextLine(value)) return;
        switch (code) {
        case 1: {
            const char* b = value.begin;
            const char* e = value.end;
            while (b < e && *b == ' ') ++b;
            while (e > b && (e[-1] == ' ' || e[-1] == '\r' || e[-1] == '\n')) --e;
            text.assign(b, e);
            break;
        }
        case 10: ParseFloat(value.begin, value.end, x); break;
        case 20: ParseFloat(value.begin, value.end, y); break;
        case 40: ParseFloat(value.begin, value.end, height); break;
        case 50: ParseFloat(value.begin, value.end, rotation); break;
        default: break;
        }
    }
    if (text.empty()) return;
    AddText(RoundUnits(ToDrawingUnits(x)), RoundUnits(ToDrawingUnits(y)), text, RoundUnits(ToDrawingUnits(height)),
            rotation);
}

void CDXF::AddText(int32_t x, int32_t y, const std::string& text, int32_t height, float angle)
{
    if (!context.font) return;
    const size_t before = target->Polylines().size();
    context.font->AppendText(static_cast<float>(x), static_cast<float>(y), text, *target, static_cast<float>(height),
                             angle);
    for (size_t i = before; i < target->Polylines().size(); ++i)
        budget.Spend(1 + static_cast<uint64_t>(target->Polylines()[i].GetCount()));
}
