#pragma once
// Why a plot passed over an entry or stopped, in the words vellum-plot says and the history keeps.
#include "output/channel.h"
#include "output/plot_job.h"

#include <string>

namespace vellum {

// Why the job passed over an entry.
std::string SkipText(const SkipReason& reason);

// "device: reason", with the group to join when the system refused access.
std::string Why(const ChannelFailure& failure);

} // namespace vellum
