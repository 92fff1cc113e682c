#pragma once
// What the operator is told after a plot job: why it did not finish, and which entries it passed
// over and why. Each text is empty when there is nothing to tell.
#include "output/plot_job.h"

#include <wx/string.h>

#include <vector>

namespace vellum {

// After a plot to the plotter: what went wrong on the line, then the entries passed over.
wxString DevicePlotMessage(const PlotJobResult& result, const std::vector<PlotItem>& items);

// After a plot into a file: why the file could not be opened or written, else the entries passed
// over.
wxString FilePlotMessage(const PlotJobResult& result, const std::vector<PlotItem>& items);

} // namespace vellum
