#pragma once
// The operator's per-user configuration store (vendor "Tandroth", application "Vellum"), shared by
// the desktop program and vellum-plot. Needs only wxBase.
#include "model/plotter_settings.h"

#include <memory>
#include <string>

class wxConfigBase;

namespace vellum {

// Gives the running application the store's names, for the toolkit's default store
// (wxConfigBase::Get). OpenUserStore names the store itself and does not need it.
void NameUserStore();

// The toolkit's default per-user store for these names (a file under the user's home here).
std::unique_ptr<wxConfigBase> OpenUserStore();

// "/Plotter" through ParseSettings over the defaults; the defaults when the key is missing.
PlotterSettings ReadStoredSettings(wxConfigBase& store);

// Destination of serial port N: "/SerialPorts/<N>" when set (a device such as /dev/ttyUSB0 or
// /dev/usb/lp0, or a network plotter HOST:PORT), else /dev/ttyS<N-1>.
std::string SerialDeviceForPort(wxConfigBase& store, int portNumber);

} // namespace vellum
