#pragma once
// What a plot to the plotter would take, worked out by running the job into a channel that only
// counts: the paper, the pen's travel down and up, its lifts and the bytes on the line, for the
// settings, encoding and order given.
#include "model/plotter_settings.h"
#include "output/output_encoding.h"
#include "output/plot_job.h"
#include "output/travel_order.h"

#include <cstdint>
#include <vector>

namespace vellum {

struct PlotEstimate {
    int64_t paperUnits = 0; // the chosen blocks of the entries that plot, laid end to end
    double penDownUnits = 0;
    double penUpUnits = 0; // from the start, between the lines, and the closing move
    int64_t lifts = 0;     // pen-up moves after a line, the closing one included
    uint64_t streamBytes = 0;
    std::vector<size_t> skipped; // entries with nothing to plot, as the job passes them over
};

PlotEstimate EstimatePlot(const PlotterSettings& settings, const std::vector<PlotItem>& items,
                          const DrawingLoader& load, EncodingChoice encoding, TravelOrder order);

// Drawing units to metres at the settings' resolution (units per inch).
double UnitsToMetres(double units, int resolution);

} // namespace vellum
