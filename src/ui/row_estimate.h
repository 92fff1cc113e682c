#pragma once
// What plotting a plot-list row would take, for the status bar: the paper of its blocks and,
// for a drawing small enough to work it out at once, the pen's travel down and up in the record's
// output encoding and line order.
#include "model/polyline.h"
#include "output/plot_job.h"
#include "station/station_record.h"

#include <wx/string.h>

namespace vellum {

// shown: the row's drawing as the plot preview holds it, turned and mirrored as the row asks.
wxString RowEstimateText(const StationRecord& station, const PlotItem& row, const CPolylineArray& shown);

// Larger drawings get the paper only: the travel costs about a plot file's time.
constexpr int64_t kRowEstimatePoints = 2000000;

} // namespace vellum
