#pragma once
// The operator's message for plotter settings that made no sense and were set back to their
// defaults: each setting named as the settings dialog shows it, with the default it now has.
#include "model/settings_check.h"

#include <wx/string.h>

#include <vector>

namespace vellum {

// overlongText: the stored settings text was too long to be read and every setting is a default.
wxString SettingsCorrectedMessage(const std::vector<SettingsCorrection>& corrections, bool overlongText = false);

} // namespace vellum
