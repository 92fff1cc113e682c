/*
 * Finds rows of kPlotterDialects by language number and lists them as text.
 */
#include "model/plotter_dialect.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vellum {

const PlotterDialect* DialectOf(int storedLanguage)
{
    for (const PlotterDialect& dialect : kPlotterDialects)
        if (static_cast<int>(dialect.language) == storedLanguage) return &dialect;
    return nullptr;
}

// The lookup's result is dereferenced untested, so a new PlotterLanguage value needs its row in
// the table.
const PlotterDialect& DialectOf(PlotterLanguage language) { return *DialectOf(static_cast<int>(language)); }

std::string DescribeLanguages()
{
    std::string text;
    const size_t count = std::size(kPlotterDialects);
    for (size_t i = 0; i < count; ++i) {
        // Three rows would read "a, b or c".
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += std::to_string(static_cast<int>(kPlotterDialects[i].language)) + " for " + kPlotterDialects[i].name;
    }
    return text;
}

} // namespace vellum
