#pragma once
// The plotter languages, one row each: what starts and ends a job, the pen commands, how a point
// is written and which point encodings the language takes. The settings store a language by its
// number; a new language is a row here and its entry in the settings dialog's list.
//
//   language   init        end       pen up   pen down   point
//   1 HP-GL    IN;PU0,0;   PU;PG;    PU       PD         <pen><x>,<y>;
//   2 DMPL     ;:          @;        U        D          <pen><x>,<y>;
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

// How point commands are written: one absolute command each, or one of the shorter lists the
// point list encoder builds (its forms are HP-GL commands).
enum class OutputEncoding {
    kClassic,
    kCompact,
    kPolylineEncoded
};

// The numbers the settings store.
enum class PlotterLanguage {
    kHpgl = 1,
    kDmpl = 2
};

constexpr unsigned EncodingBit(OutputEncoding encoding) { return 1u << static_cast<unsigned>(encoding); }

struct PlotterDialect {
    // The longest pen mnemonic a row may have, and room for the longest point command.
    static constexpr size_t kMaxPen = 4;
    static constexpr size_t kPointSize = kMaxPen + 2 * 11 + 2;

    PlotterLanguage language;
    const char* name; // as the settings check names the language
    std::string_view init;
    std::string_view end;
    std::string_view penUp;
    std::string_view penDown;
    char separator;     // between x and y
    char terminator;    // after y
    unsigned encodings; // EncodingBit of each encoding it takes

    bool Takes(OutputEncoding encoding) const { return (encodings & EncodingBit(encoding)) != 0; }
    // Writes "<pen><x><separator><y><terminator>" into buffer; returns its length.
    size_t FormatPoint(char (&buffer)[kPointSize], bool down, int32_t x, int32_t y) const
    {
        return static_cast<size_t>(AppendPoint(buffer, down, x, y) - buffer);
    }
    // The same written at out, which has room for kPointSize bytes; returns the end of it.
    char* AppendPoint(char* out, bool down, int32_t x, int32_t y) const
    {
        // Without a format parser per point: the plot job writes millions of them.
        const std::string_view pen = down ? penDown : penUp;
        char* const room = out + kPointSize;
        char* p = std::copy(pen.begin(), pen.end(), out);
        p = std::to_chars(p, room, x).ptr;
        *p++ = separator;
        p = std::to_chars(p, room, y).ptr;
        *p++ = terminator;
        return p;
    }
};

inline constexpr PlotterDialect kPlotterDialects[] = {
    {PlotterLanguage::kHpgl, "HP-GL", "IN;PU0,0;", "PU;PG;", "PU", "PD", ',', ';',
     EncodingBit(OutputEncoding::kClassic) | EncodingBit(OutputEncoding::kCompact) |
         EncodingBit(OutputEncoding::kPolylineEncoded)},
    {PlotterLanguage::kDmpl, "DMPL", ";:", "@;", "U", "D", ',', ';', EncodingBit(OutputEncoding::kClassic)},
};

constexpr bool PensFit()
{
    for (const PlotterDialect& d : kPlotterDialects)
        if (d.penUp.size() > PlotterDialect::kMaxPen || d.penDown.size() > PlotterDialect::kMaxPen) return false;
    return true;
}
static_assert(PensFit(), "a pen mnemonic is longer than a point command has room for");

// The dialect of a stored language number; null for a number no language has.
const PlotterDialect* DialectOf(int storedLanguage);
const PlotterDialect& DialectOf(PlotterLanguage language);
// The languages as the settings check lists them: "1 for HP-GL or 2 for DMPL".
std::string DescribeLanguages();

} // namespace vellum
