#include "readers/hpgl2reader.h"

#include "model/units.h"
#include "readers/dashes.h"
#include "readers/extended/passed_over.h"
#include "readers/file_buffer.h"
#include "readers/shx.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

using vellum::PointSpan;

namespace {

constexpr int kSolid = 255;

// What a byte is to the tokenizer. Parameter text is made of the kept bytes; the dropped ones
// between them are skipped, so "100 200" reads as the one number 100200. The parameters end at a
// line end or ";" (consumed), at a letter (the next command) or at the zero byte (the text's end).
enum ByteClass : unsigned char {
    kKept,
    kDropped,
    kEndConsumed,
    kLetter,
    kZero
};

struct ByteClasses {
    ByteClass of[256];
    constexpr ByteClasses() : of()
    {
        for (int c = 0; c < 256; ++c) {
            ByteClass k = kDropped;
            if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '+' || c == '-')
                k = kKept;
            else if (c == '\r' || c == '\n' || c == ';')
                k = kEndConsumed;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                k = kLetter;
            else if (c == 0)
                k = kZero;
            of[c] = k;
        }
    }
};
constexpr ByteClasses kBytes;

inline ByteClass ClassOf(char c) { return kBytes.of[static_cast<unsigned char>(c)]; }
inline bool IsLetter(char c) { return ClassOf(c) == kLetter; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next kept byte at or after pos (pos moves onto it), or 0 at the end of the parameters.
inline char Peek(const char*& pos)
{
    ByteClass k;
    while ((k = ClassOf(*pos)) == kDropped) ++pos;
    return k == kKept ? *pos : '\0';
}

// An optional sign before a number: true for "-"; p and c move on to the kept byte after it.
inline bool TakeSign(const char*& p, char& c)
{
    if (c != '+' && c != '-') return false;
    const bool negative = c == '-';
    ++p;
    c = Peek(p);
    return negative;
}

// "%d" over the kept bytes: optional sign, at least one digit. Values beyond 32 bits saturate.
bool ScanInt(const char*& pos, int32_t& value)
{
    const char* p = pos;
    char c = Peek(p);
    const bool negative = TakeSign(p, c);
    if (!IsDigit(c)) return false;
    int64_t magnitude = 0;
    for (;;) {
        for (; IsDigit(*p); ++p) {
            if (magnitude <= std::numeric_limits<int32_t>::max()) magnitude = magnitude * 10 + (*p - '0');
        }
        // Dropped bytes between digits ("1 2") do not end the number.
        if (ClassOf(*p) != kDropped || !IsDigit(Peek(p))) break;
    }
    value = vellum::SaturateToUnit(negative ? -magnitude : magnitude);
    pos = p;
    return true;
}

// "%f" over the kept bytes: optional sign, digits with at most one point, at least one digit.
// Only the leading digits that can matter for a float are kept, so a huge number costs no memory.
bool ScanFloat(const char*& pos, float& value)
{
    constexpr int kMaxDigits = 120;
    char buf[kMaxDigits + 32];
    int n = 0;
    const char* p = pos;
    char c = Peek(p);
    const bool negative = TakeSign(p, c);
    long long exponent = 0; // the kept digits times ten to this power give the value
    bool anyDigit = false;
    bool point = false;
    bool sticky = false; // a digit past the kept ones was not zero
    for (;; ++p, c = Peek(p)) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!IsDigit(c)) break;
        anyDigit = true;
        if (n == 0 && c == '0') {
            if (point) --exponent;
        } else if (n < kMaxDigits) {
            buf[n++] = c;
            if (point) --exponent;
        } else {
            if (!point) ++exponent;
            sticky = sticky || c != '0';
        }
    }
    if (!anyDigit) return false;
    pos = p;
    float magnitude = 0.0f;
    if (n > 0) {
        if (sticky) {
            buf[n++] = '1';
            --exponent;
        }
        buf[n++] = 'e';
        const auto tail = std::to_chars(buf + n, buf + sizeof buf, exponent);
        if (std::from_chars(buf, tail.ptr, magnitude).ec == std::errc::result_out_of_range)
            magnitude = exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

CHPGL2::CHPGL2(CPolylineArray* targetDrawing, const ReadContext& readContext)
    : target(targetDrawing), context(readContext)
{}

bool CHPGL2::Read(const std::string& path)
{
    // The whole file at once, mapped where it is large: one pass over it, no line ends looked for.
    vellum::FileBuffer file;
    if (!file.Read(path)) return false;
    return Refusable(file.Data(), &file);
}

bool CHPGL2::ReadText(const char* text) { return Refusable(text, nullptr); }

bool CHPGL2::Refusable(const char* text, vellum::FileBuffer* file)
{
    // The budget goes by the text the scan reads, up to a zero byte, in memory and in a file alike.
    const void* zero = file ? std::memchr(text, 0, file->Size()) : nullptr;
    const size_t length = !file  ? std::strlen(text)
                          : zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                                 : file->Size();
    budget = vellum::PointBudget(length);
    try {
        Scan(text, file);
    } catch (const vellum::ReadRefused& refused) {
        target->Clear();
        current.Clear();
        if (context.refusal) *context.refusal = refused.refusal;
        return false;
    }
    return true;
}

void CHPGL2::Scan(const char* text, vellum::FileBuffer* file)
{
    // What lies behind the cursor is not read again: a mapped file is given back as the scan
    // goes, so that memory holds the drawing and a stretch of the file rather than all of it.
    constexpr size_t kForgetEvery = size_t{4} << 20;
    const char* forgetAt = file && file->Mapped() && file->Size() > kForgetEvery ? text + kForgetEvery : nullptr;
    const char* const textEnd = file ? text + file->Size() : nullptr;
    cursor = text;
    penX = penY = 0;
    penDown = false;
    labelTerminator = 3;
    lineType = kSolid;
    labelRun = 1.0f;
    labelRise = 0.0f;
    current.Clear();

    char a, b;
    while (NextMnemonic(a, b)) {
        if (forgetAt && cursor >= forgetAt) {
            file->Forget(cursor);
            forgetAt = textEnd - cursor > static_cast<ptrdiff_t>(kForgetEvery) ? cursor + kForgetEvery : nullptr;
        }
        switch ((a << 8) | b) {
        case ('D' << 8) | 'I': SetDirection(); break;
        case ('D' << 8) | 'T': SetTerminator(); break;
        case ('I' << 8) | 'N':
            SkipParameters();
            penDown = false;
            break;
        case ('L' << 8) | 'B':
            ReadLabel();
            AddLabel();
            break;
        case ('L' << 8) | 'T': SetLineType(); break;
        case ('P' << 8) | 'A': PlotAbsolute(); break;
        case ('P' << 8) | 'D': PenDown(); break;
        case ('P' << 8) | 'U': PenUp(); break;
        case ('A' << 8) | 'A':
        case ('A' << 8) | 'R':
        case ('C' << 8) | 'I': PassOver("arcs"); break;
        case ('P' << 8) | 'E': PassOver("PE"); break;
        case ('P' << 8) | 'R': PassOver("PR"); break;
        case ('S' << 8) | 'C':
            if (vellum::HpglScalingOn(cursor))
                PassOver("SC");
            else
                SkipParameters();
            break;
        default: SkipParameters(); break;
        }
    }
    FlushPolyline();
    cursor = nullptr;
}

bool CHPGL2::NextMnemonic(char& first, char& second)
{
    for (;;) {
        const char c0 = cursor[0];
        if (c0 == '\0') return false;
        const char c1 = cursor[1];
        if (c1 == '\0') return false;
        const bool secondIsLetter = IsLetter(c1);
        if (IsLetter(c0) && secondIsLetter) {
            first = static_cast<char>(c0 & ~0x20);
            second = static_cast<char>(c1 & ~0x20);
            cursor += 2;
            return true;
        }
        cursor += secondIsLetter ? 1 : 2;
    }
}

void CHPGL2::SetTerminator()
{
    if (*cursor == '\0') return;
    labelTerminator = *cursor++;
}

void CHPGL2::PassOver(const char* name)
{
    if (context.passedOver) vellum::NotePassedOver(*context.passedOver, name);
    SkipParameters();
}

bool CHPGL2::SkipParameters()
{
    while (ClassOf(*cursor) <= kDropped) ++cursor;
    switch (ClassOf(*cursor)) {
    case kEndConsumed: ++cursor; return true;
    case kLetter: return true;
    default: return false; // the zero byte
    }
}

// A plain number of at most nine digits, the common case, with no byte dropped inside it.
inline bool PlainInt(const char*& p, int32_t& value)
{
    const char* q = p;
    const bool negative = *q == '-';
    if (negative) ++q;
    const char* digits = q;
    int32_t v = 0;
    while (IsDigit(*q) && q - digits < 9) v = v * 10 + (*q++ - '0');
    if (q == digits || IsDigit(*q)) return false;
    value = negative ? -v : v;
    p = q;
    return true;
}

bool CHPGL2::NextPair(const char*& pos, int32_t& x, int32_t& y)
{
    // Fast path for "x,y," and "x,y;" as plotter drivers write them; anything else, and any
    // doubt, goes the general way below, which gives the same result for these.
    const char* p = pos;
    int32_t first, second;
    if (PlainInt(p, first) && *p == ',' && PlainInt(++p, second) && (*p == ',' || ClassOf(*p) >= kEndConsumed)) {
        if (*p == ',') ++p;
        pos = p;
        x = first;
        y = second;
        return true;
    }
    for (;;) {
        const char c = Peek(pos);
        if (c == '\0') return false;
        if (c == '+' || c == '-' || IsDigit(c)) break;
        ++pos;
    }
    p = pos;
    if (!ScanInt(p, first) || Peek(p) != ',') return false;
    ++p;
    if (!ScanInt(p, second)) return false;
    // Past the rest of the second number (a fraction, say) and the comma after it.
    char c;
    while ((c = Peek(p)) != '\0' && c != ',') ++p;
    if (c == ',') ++p;
    pos = p;
    x = first;
    y = second;
    return true;
}

void CHPGL2::ReadLabel()
{
    label.clear();
    for (;;) {
        const char c = *cursor;
        if (c == '\0') return;
        ++cursor;
        if (c == labelTerminator || c == ';') return;
        if (c != '\r' && c != '\n') label.push_back(c);
    }
}

void CHPGL2::AddLabel()
{
    if (!context.font || label.empty()) return;
    const float angle = static_cast<float>(DirectionAngle(0.0f, 0.0f, labelRun, labelRise, true));
    // Straight into the drawing: no drawing of its own per label.
    const size_t before = target->Polylines().size();
    context.font->AppendText(static_cast<float>(penX), static_cast<float>(penY), label, *target, 200.0f, angle);
    for (size_t i = before; i < target->Polylines().size(); ++i)
        budget.Spend(1 + static_cast<uint64_t>(target->Polylines()[i].GetCount()));
}

void CHPGL2::FlushPolyline()
{
    if (current.GetCount() >= 2) {
        if (lineType == kSolid) {
            budget.Spend(1 + static_cast<uint64_t>(current.GetCount()));
            target->Add(current); // a copy sized to its points; current keeps its room
        } else if (lineType >= 0 && lineType <= 6) {
            const bool shortDash = lineType == 0 || lineType == 1 || lineType == 4;
            AppendDashes(current, shortDash ? 100.0f : 300.0f);
        } else {
            // Unknown line types are drawn both ways: the solid line and long dashes over it.
            budget.Spend(1 + static_cast<uint64_t>(current.GetCount()));
            target->Add(current);
            AppendDashes(current, 300.0f);
        }
    }
    current.Clear();
}

void CHPGL2::AppendDashes(const CPolyline& line, float dashLength)
{
    vellum::CutIntoDashes(line.Points(), dashLength, [this](PlotPoint start, PlotPoint end) { AddDash(start, end); });
}

void CHPGL2::AddDash(PlotPoint start, PlotPoint end)
{
    // As two AddPoint calls would leave it: a dash that collapses keeps one point.
    const PlotPoint dash[2] = {start, end};
    budget.Spend(3);
    target->AddPoints(PointSpan(dash, start == end ? 1 : 2));
}

void CHPGL2::PenUp()
{
    penDown = false;
    FlushPolyline();
    int32_t x, y;
    bool moved = false;
    while (NextPair(cursor, x, y)) {
        penX = x;
        penY = y;
        moved = true;
    }
    SkipParameters();
    if (moved) current.AddPoint(penX, penY);
}

void CHPGL2::PenDown()
{
    penDown = true;
    int32_t x, y;
    while (NextPair(cursor, x, y)) {
        penX = x;
        penY = y;
        current.AddPoint(penX, penY);
    }
    SkipParameters();
}

void CHPGL2::PlotAbsolute()
{
    int32_t x, y;
    while (NextPair(cursor, x, y)) {
        penX = x;
        penY = y;
        if (!penDown) FlushPolyline();
        current.AddPoint(penX, penY);
    }
    SkipParameters();
}

void CHPGL2::SetLineType()
{
    FlushPolyline();
    const char* pos = cursor;
    int32_t type;
    lineType = ScanInt(pos, type) ? type : kSolid;
    SkipParameters();
}

void CHPGL2::SetDirection()
{
    const char* pos = cursor;
    // The direction is taken only when its parameters end before the text does.
    if (!SkipParameters()) return;
    if (!ScanFloat(pos, labelRun) || Peek(pos) != ',') return;
    ++pos;
    ScanFloat(pos, labelRise);
}
