#pragma once
// The station record: everything the user's store keeps for plotting, read and written in one
// place. The window program loads it at start and saves it when the settings dialog is left with
// OK and at exit; vellum-plot loads it and then applies its options; a plot session plots from it.
#include "model/plotter_settings.h"
#include "model/settings_check.h"
#include "output/buffer_handshake.h"
#include "output/output_encoding.h"
#include "output/travel_order.h"
#include "readers/read_context.h"

#include <map>
#include <string>

class CSHX;
class wxConfigBase;

namespace vellum {

struct StationRecord {
    PlotterSettings settings;                           // "/Plotter", the fourteen-line text
    EncodingChoice encoding;                            // "/Encoding" and "/PeBase"
    TravelOrder order = TravelOrder::kAsDrawn;          // "/Order"
    BufferHandshake handshake = BufferHandshake::kNone; // "/Handshake"
    Reading reading = Reading::Classic;                 // "/Reading"
    // "/SerialPorts/<N>": serial port N mapped to a device or a network plotter; ports not named
    // here go to their own device.
    std::map<int, std::string> serialDestinations;

    // Where serial port N goes: its mapped destination, else /dev/ttyS<N-1>.
    std::string SerialDevice(int portNumber) const;
};

// The record the store holds, with the defaults for what it lacks. What made no sense in the
// settings text and was set back to its default goes to report, when given.
StationRecord LoadStationRecord(wxConfigBase& store, SettingsTextReport* report = nullptr);
// Writes every part of the record; a serial destination only where it differs from the store's.
void SaveStationRecord(wxConfigBase& store, const StationRecord& record);

// How the drawings of a plot are read: the record's reading and resolution, with the big font.
ReadContext StationReadContext(const StationRecord& record, const CSHX* font);

} // namespace vellum
