#pragma once
// The operator's per-user configuration store (vendor "Tandroth", application "Vellum"), shared by
// the desktop program and vellum-plot: how each key is spelled and read. Needs only wxBase. What is
// kept for plotting is read and written as a whole through the station record (src/station).
#include "model/plotter_settings.h"
#include "model/settings_check.h"
#include "output/buffer_handshake.h"
#include "output/output_encoding.h"
#include "output/travel_order.h"
#include "readers/read_context.h"

#include <memory>
#include <string>

class wxConfigBase;

namespace vellum {

// Gives the running application the store's names, for the toolkit's default store
// (wxConfigBase::Get). OpenUserStore names the store itself and does not need it.
void NameUserStore();

// The toolkit's default per-user store for these names (a file under the user's home here).
std::unique_ptr<wxConfigBase> OpenUserStore();

// "/Plotter" through ReadSettingsText over the defaults; the defaults when the key is missing.
// What made no sense and was set back to its default goes to report, when given.
PlotterSettings ReadStoredSettings(wxConfigBase& store, SettingsTextReport* report = nullptr);
// "/Plotter" as the fourteen-line text of FormatSettings.
void WriteStoredSettings(wxConfigBase& store, const PlotterSettings& settings);

// Destination of serial port N: "/SerialPorts/<N>" when set (a device such as /dev/ttyUSB0 or
// /dev/usb/lp0, or a network plotter HOST:PORT), else /dev/ttyS<N-1>.
std::string SerialDeviceForPort(wxConfigBase& store, int portNumber);
// Maps serial port N to destination (empty: the port's own device).
void SetSerialDestination(wxConfigBase& store, int portNumber, const std::string& destination);

// How point commands are written, kept beside the settings text so stored settings stay as they
// are: "/Encoding" ("classic", "compact" or "pe") and "/PeBase" (64 or 32). Unknown values read
// as the classic stream.
EncodingChoice ReadEncodingChoice(wxConfigBase& store);
void WriteEncodingChoice(wxConfigBase& store, const EncodingChoice& choice);

// The order of each block's polylines, kept under "/Order" ("drawn" or "short") beside the
// encoding. Missing or unknown values read as the order they were drawn in.
TravelOrder ReadTravelOrder(wxConfigBase& store);
void WriteTravelOrder(wxConfigBase& store, TravelOrder order);

// The plotter's buffer handshake on serial lines, kept under "/Handshake" ("none",
// "buffer-query" or "enq-ack") beside the settings text, whose flow-control field stays as it is;
// with a handshake the line's own flow control is off. Missing or unknown values read as none.
BufferHandshake ReadStoredHandshake(wxConfigBase& store);
void WriteStoredHandshake(wxConfigBase& store, BufferHandshake handshake);

// Which reading the drawings get, kept under "/Reading" ("classic" or "extended") beside the
// settings text, which stays as it is. Missing or unknown values read as the classic reading.
Reading ReadStoredReading(wxConfigBase& store);
void WriteStoredReading(wxConfigBase& store, Reading reading);

} // namespace vellum
