#pragma once
// The words vellum-plot says about a plot, shared by plot and watch.
#include "output/channel.h"
#include "output/plot_job.h"

#include <string>

namespace vellum::cli {

// Why the job passed over an entry.
std::string SkipText(const SkipReason& reason);

// "device: reason", with the group to join when the system refused access.
std::string Why(const ChannelFailure& failure);

} // namespace vellum::cli
