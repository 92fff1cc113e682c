#include "store/user_store.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include "output/destination.h"

namespace vellum {

void NameUserStore()
{
    if (wxTheApp) {
        wxTheApp->SetVendorName("Tandroth");
        wxTheApp->SetAppName("Vellum");
    }
}

std::unique_ptr<wxConfigBase> OpenUserStore()
{
    // Same file the desktop program's default store uses for these names.
    return std::make_unique<wxFileConfig>("Vellum", "Tandroth");
}

PlotterSettings ReadStoredSettings(wxConfigBase& store, SettingsTextReport* report)
{
    PlotterSettings settings;
    wxString text;
    if (store.Read("/Plotter", &text)) {
        const SettingsTextReport read = ReadSettingsText(std::string(text.utf8_str()), settings);
        if (report) *report = read;
    }
    return settings;
}

void WriteStoredSettings(wxConfigBase& store, const PlotterSettings& settings)
{
    store.Write("/Plotter", wxString::FromUTF8(FormatSettings(settings)));
}

std::string SerialDeviceForPort(wxConfigBase& store, int portNumber)
{
    wxString device;
    if (store.Read(wxString::Format("/SerialPorts/%d", portNumber), &device) && !device.empty())
        return std::string(device.utf8_str());
    return DefaultSerialDevice(portNumber);
}

void SetSerialDestination(wxConfigBase& store, int portNumber, const std::string& destination)
{
    // Written even when it is the port's own device: wxFileConfig's entry removal can leave its
    // line list broken for the next write.
    store.Write(wxString::Format("/SerialPorts/%d", portNumber),
                wxString::FromUTF8(destination.empty() ? DefaultSerialDevice(portNumber) : destination));
}

EncodingChoice ReadEncodingChoice(wxConfigBase& store)
{
    EncodingChoice choice;
    wxString name;
    // An unknown name leaves the classic stream.
    if (store.Read("/Encoding", &name)) EncodingChoice::Parse(std::string(name.utf8_str()), choice.encoding);
    choice.peBase = store.ReadLong("/PeBase", 64) == 32 ? 32 : 64;
    return choice;
}

void WriteEncodingChoice(wxConfigBase& store, const EncodingChoice& choice)
{
    store.Write("/Encoding", wxString(EncodingChoice::Name(choice.encoding)));
    store.Write("/PeBase", static_cast<long>(choice.peBase));
}

TravelOrder ReadTravelOrder(wxConfigBase& store)
{
    TravelOrder order = TravelOrder::kAsDrawn;
    wxString name;
    if (store.Read("/Order", &name)) ParseTravelOrder(std::string(name.utf8_str()), order);
    return order;
}

void WriteTravelOrder(wxConfigBase& store, TravelOrder order)
{
    store.Write("/Order", wxString(TravelOrderName(order)));
}

BufferHandshake ReadStoredHandshake(wxConfigBase& store)
{
    BufferHandshake handshake = BufferHandshake::kNone;
    wxString name;
    // An unknown name leaves the line's own flow control.
    if (store.Read("/Handshake", &name)) ParseBufferHandshake(std::string(name.utf8_str()), handshake);
    return handshake;
}

void WriteStoredHandshake(wxConfigBase& store, BufferHandshake handshake)
{
    store.Write("/Handshake", wxString(BufferHandshakeName(handshake)));
}

Reading ReadStoredReading(wxConfigBase& store)
{
    Reading reading = Reading::Classic;
    wxString name;
    // An unknown name leaves the classic reading.
    if (store.Read("/Reading", &name)) ParseReading(std::string(name.utf8_str()), reading);
    return reading;
}

void WriteStoredReading(wxConfigBase& store, Reading reading)
{
    store.Write("/Reading", wxString(ReadingName(reading)));
}

} // namespace vellum
