#include "model/plotter_dialect.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vellum {

char* PlotterDialect::AppendPoint(char* out, bool down, int32_t x, int32_t y) const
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

const PlotterDialect* DialectOf(int storedLanguage)
{
    for (const PlotterDialect& dialect : kPlotterDialects)
        if (static_cast<int>(dialect.language) == storedLanguage) return &dialect;
    return nullptr;
}

const PlotterDialect& DialectOf(PlotterLanguage language) { return *DialectOf(static_cast<int>(language)); }

std::string DescribeLanguages()
{
    std::string text;
    const size_t count = std::size(kPlotterDialects);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += std::to_string(static_cast<int>(kPlotterDialects[i].language)) + " for " + kPlotterDialects[i].name;
    }
    return text;
}

} // namespace vellum
