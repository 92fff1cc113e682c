/*
 * Moves a station record between the user's store and memory, and answers from it where a serial
 * port goes and how drawings are read. Most parts go through the read and write functions of the
 * user store, one pair for each part. The serial ports are different: loading lists the entries of
 * their group, and saving compares each mapped port with the store first.
 */
#include "station/station_record.h"

#include "output/destination.h"
#include "store/user_store.h"

#include <wx/config.h>

#include <limits>

namespace vellum {

namespace {

constexpr const char* kSerialPortsGroup = "/SerialPorts";

// The ports the store maps, by the numbers that name their entries.
std::map<int, std::string> StoredSerialDestinations(wxConfigBase& store)
{
    std::map<int, std::string> destinations;
    if (!store.HasGroup(kSerialPortsGroup)) return destinations;
    // The final slash is needed: the changer enters the path before the last slash, so without it
    // the entries of the root would be listed. The former path comes back when this goes out of
    // scope.
    const wxConfigPathChanger inGroup(&store, wxString(kSerialPortsGroup) + "/");
    wxString name;
    long cookie = 0;
    for (bool more = store.GetFirstEntry(name, cookie); more; more = store.GetNextEntry(name, cookie)) {
        long port = 0;
        // The whole name must be a number that fits an int: "3" maps port 3, while "0", "-1" and
        // "3a" are passed over.
        if (name.ToLong(&port) && port > 0 && port <= std::numeric_limits<int>::max()) {
            const wxString value = store.Read(name, wxString());
            if (!value.empty()) destinations[static_cast<int>(port)] = std::string(value.utf8_str());
        }
    }
    return destinations;
}

} // namespace

std::string StationRecord::SerialDevice(int portNumber) const
{
    const auto mapped = serialDestinations.find(portNumber);
    // An empty destination counts as no mapping.
    if (mapped != serialDestinations.end() && !mapped->second.empty()) return mapped->second;
    return DefaultSerialDevice(portNumber);
}

StationRecord LoadStationRecord(wxConfigBase& store, SettingsTextReport* report)
{
    StationRecord record;
    record.settings = ReadStoredSettings(store, report);
    record.encoding = ReadEncodingChoice(store);
    record.order = ReadTravelOrder(store);
    record.handshake = ReadStoredHandshake(store);
    record.reading = ReadStoredReading(store);
    record.serialDestinations = StoredSerialDestinations(store);
    return record;
}

void SaveStationRecord(wxConfigBase& store, const StationRecord& record)
{
    WriteStoredSettings(store, record.settings);
    WriteEncodingChoice(store, record.encoding);
    WriteTravelOrder(store, record.order);
    WriteStoredHandshake(store, record.handshake);
    WriteStoredReading(store, record.reading);
    // Both sides are compared after defaults are applied, so an empty destination for a port the
    // store does not name writes nothing. Ports that are in the store but not in the record keep
    // their entries.
    for (const auto& [port, destination] : record.serialDestinations)
        if (SerialDeviceForPort(store, port) != record.SerialDevice(port))
            SetSerialDestination(store, port, destination);
}

ReadContext StationReadContext(const StationRecord& record, const CSHX* font)
{
    return ReadContext{font, record.settings.resolution, record.reading};
}

} // namespace vellum
