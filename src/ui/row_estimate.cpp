/*
 * Builds the status bar text for one row: the paper follows from its block range alone, while the
 * pen travel comes from running EstimatePlot on the drawing already in memory. An empty drawing
 * gives an empty text.
 */
#include "ui/row_estimate.h"

#include "output/plot_estimate.h"
#include <wx/intl.h>

namespace vellum {

wxString RowEstimateText(const StationRecord& station, const PlotItem& row, const CPolylineArray& shown)
{
    const PlotterSettings& settings = station.settings;
    if (shown.GetCount() == 0) return wxString();
    // Both ends of the range count: blocks 3 to 5 are 5 - 3 + 1 = 3 block lengths. The cast comes
    // first so that the sum is done in double.
    const double paper = UnitsToMetres(
        (static_cast<double>(row.lastBlock) - row.firstBlock + 1) * BlockLengthUnits(settings), settings.resolution);
    int64_t points = 0;
    for (const CPolyline& pl : shown.Polylines()) points += pl.GetCount();
    // Exactly kRowEstimatePoints points still get the full estimate.
    if (points > kRowEstimatePoints) return wxString::Format(_("Paper %.2f m"), paper);
    // The preview's drawing is turned already: the job takes it as it is.
    const auto copy = [&shown](const std::string&, CPolylineArray& d) {
        d = shown;
        return true;
    };
    // With the row's own flags left on, the drawing would be turned and mirrored a second time.
    PlotItem asShown = row;
    asShown.rotate = asShown.mirror = false;
    const PlotEstimate estimate = EstimatePlot(settings, {asShown}, copy, station.encoding, station.order);
    return wxString::Format(_("Paper %.2f m, pen travel %.1f m down and %.1f m up"), paper,
                            UnitsToMetres(estimate.penDownUnits, settings.resolution),
                            UnitsToMetres(estimate.penUpUnits, settings.resolution));
}

} // namespace vellum
