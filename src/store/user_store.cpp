#include "store/user_store.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include "output/destination.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

// No line of the store comes near this (the longest, the fourteen-line settings text with its
// escaped line ends, is under 200 bytes); the toolkit spends some 25 bytes of memory a byte, at
// every start, on reading a line.
constexpr size_t kMostStoredLine = 64 * 1024;

// Leaves the lines that no setting could fill out of the store's file before the toolkit reads
// it, and says so: the file is written anew, whole or not at all, with every other line as it
// was (the program writes the store back whole at exit anyway).
void DropOverlongLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string kept, line;
    bool dropped = false;
    while (std::getline(in, line)) {
        if (line.size() > kMostStoredLine) {
            std::fprintf(stderr, "vellum: %s: a line of %zu bytes is longer than any setting; it is left out\n",
                         path.c_str(), line.size());
            dropped = true;
            continue;
        }
        kept += line;
        if (!in.eof()) kept += '\n';
    }
    in.close();
    if (!dropped) return;
    struct stat st;
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return;
    bool written = true;
    for (size_t at = 0; written && at < kept.size();) {
        const ssize_t n = ::write(fd, kept.data() + at, kept.size() - at);
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

// The file wxFileConfig keeps for application "Vellum".
std::string StorePath() { return std::string(wxFileConfig::GetLocalFileName("Vellum").fn_str()); }

// A choice kept under its name; a missing or unknown name leaves the given default.
template <typename Choice>
Choice ReadNamedChoice(wxConfigBase& store, const char* key, Choice choice, bool (*parse)(const std::string&, Choice&))
{
    wxString name;
    if (store.Read(key, &name)) parse(std::string(name.utf8_str()), choice);
    return choice;
}

} // namespace

void NameUserStore()
{
    if (wxTheApp) {
        wxTheApp->SetVendorName("Tandroth");
        wxTheApp->SetAppName("Vellum");
    }
    DropOverlongLines(StorePath());
}

std::unique_ptr<wxConfigBase> OpenUserStore()
{
    // Same file the desktop program's default store uses for these names.
    DropOverlongLines(StorePath());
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
    return ReadNamedChoice(store, "/Order", TravelOrder::kAsDrawn, ParseTravelOrder);
}

void WriteTravelOrder(wxConfigBase& store, TravelOrder order)
{
    store.Write("/Order", wxString(TravelOrderName(order)));
}

BufferHandshake ReadStoredHandshake(wxConfigBase& store)
{
    // An unknown name leaves the line's own flow control.
    return ReadNamedChoice(store, "/Handshake", BufferHandshake::kNone, ParseBufferHandshake);
}

void WriteStoredHandshake(wxConfigBase& store, BufferHandshake handshake)
{
    store.Write("/Handshake", wxString(BufferHandshakeName(handshake)));
}

Reading ReadStoredReading(wxConfigBase& store)
{
    // An unknown name leaves the classic reading.
    return ReadNamedChoice(store, "/Reading", Reading::Classic, ParseReading);
}

void WriteStoredReading(wxConfigBase& store, Reading reading)
{
    store.Write("/Reading", wxString(ReadingName(reading)));
}

} // namespace vellum
