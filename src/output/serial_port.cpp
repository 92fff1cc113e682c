/*
 * Puts a SerialLine, which reports failure as false or a negative count, behind calls that raise
 * PortFailure, so SerialChannel can catch trouble in one place. Open has the line open the device,
 * reads its settings, overlays the wanted ones and writes them back; after that, writes, waits and
 * queue queries go straight to the line. The open flag decides whether the settings, status and
 * close calls do anything. Close raises nothing, because the destructor runs it too.
 */
#include "output/serial_port.h"

#include "output/debug_trace.h"

namespace vellum {

LineSettings LineSettings::Of(const PlotterSettings& s, FlowControl flowControl)
{
    return {s.baudRate, ParityOf(s), static_cast<uint8_t>(s.dataBits), StopBitsOf(s), flowControl};
}

CSerialPort::CSerialPort(DeviceForPort device, std::unique_ptr<SerialLine> systemLine)
    : deviceForPort(std::move(device)), line(std::move(systemLine))
{}

CSerialPort::~CSerialPort() { Close(); }

// Call it directly after the line call it checks: the reason is whatever LastError() holds at that
// moment.
void CSerialPort::Require(bool ok, const char* call, const char* detail) const
{
    if (ok) return;
    DebugTrace("Failed in call to %s\n", call);
    throw PortFailure{line->LastError(), detail};
}

// Overlays the settings on a state already read from the driver. A value no case covers leaves its
// field as it was, and so does a flow mode for the control line it does not name: kCtsRts sets
// rtsControl but keeps the driver's dtrControl.
void ApplyLineSettings(SerialState& s, const LineSettings& settings)
{
    s.baudRate = settings.baudRate;
    switch (settings.parity) {
    case Parity::kEven: s.parity = SerialState::kEvenParity; break;
    case Parity::kOdd: s.parity = SerialState::kOddParity; break;
    case Parity::kNone: s.parity = SerialState::kNoParity; break;
    case Parity::kMark: s.parity = SerialState::kMarkParity; break;
    case Parity::kSpace: s.parity = SerialState::kSpaceParity; break;
    default: break;
    }
    s.byteSize = settings.dataBits;
    switch (settings.stopBits) {
    case StopBits::kOne: s.stopBits = SerialState::kOneStopBit; break;
    case StopBits::kOneAndHalf: s.stopBits = SerialState::kOnePointFiveStopBits; break;
    case StopBits::kTwo: s.stopBits = SerialState::kTwoStopBits; break;
    default: break;
    }
    s.dsrSensitivity = false;
    switch (settings.flowControl) {
    case FlowControl::kNone: s.outxCtsFlow = s.outxDsrFlow = s.outX = s.inX = false; break;
    case FlowControl::kCtsRts:
        s.outxCtsFlow = true, s.outxDsrFlow = false, s.outX = s.inX = false;
        s.rtsControl = SerialState::kRtsHandshake;
        break;
    case FlowControl::kCtsDtr:
        s.outxCtsFlow = true, s.outxDsrFlow = false, s.outX = s.inX = false;
        s.dtrControl = SerialState::kDtrHandshake;
        break;
    case FlowControl::kDsrRts:
        s.outxCtsFlow = false, s.outxDsrFlow = true, s.outX = s.inX = false;
        s.rtsControl = SerialState::kRtsHandshake;
        break;
    case FlowControl::kDsrDtr:
        s.outxCtsFlow = false, s.outxDsrFlow = true, s.outX = s.inX = false;
        s.dtrControl = SerialState::kDtrHandshake;
        break;
    case FlowControl::kXonXoff:
        s.outxCtsFlow = s.outxDsrFlow = false, s.outX = s.inX = true;
        s.xonChar = 0x11, s.xoffChar = 0x13, s.xonLim = 100, s.xoffLim = 100;
        break;
    default: break;
    }
}

void CSerialPort::Open(int portNumber, const LineSettings& settings)
{
    // A number outside 1 to 255 is ignored before Close runs, so a port already open stays open
    // and nothing is raised.
    if (portNumber < 1 || portNumber > 255) return;
    Close();
    if (!line->Open(deviceForPort(portNumber))) {
        DebugTrace("Failed to open up the comms port\n");
        throw PortFailure{line->LastError(), "the device could not be opened"};
    }
    // Set before the settings are touched: GetState and SetState return at once on a closed port,
    // and if either raises, Close still knows there is a device to release.
    open = true;

    // Only the fields the settings speak of change; the rest stay as the driver had them.
    SerialState state;
    GetState(state);
    ApplyLineSettings(state, settings);
    SetState(state);
}

void CSerialPort::Close()
{
    if (!open) return;
    // The kernel would hold the close until a held queue drained; the job has drained what it
    // meant to deliver.
    if (line->OutputQueued() > 0) line->DiscardOutput(false);
    // A failed close is only traced, and the port counts as closed either way, so a second Close
    // does nothing.
    if (!line->Close()) DebugTrace("Failed to close up the comms port, GetLastError:%d\n", line->LastError());
    open = false;
}

// Repeats until the line takes no more. Of 600 bytes, a line that takes 400 and then 0 gives 400,
// and the caller must offer the last 200 again.
size_t CSerialPort::WriteNow(const void* buffer, size_t length)
{
    size_t taken = 0;
    while (taken < length) {
        const long n = line->Write(static_cast<const uint8_t*>(buffer) + taken, length - taken);
        Require(n >= 0, "WriteFile", "write failed");
        if (n == 0) break;
        taken += static_cast<size_t>(n);
    }
    return taken;
}

bool CSerialPort::WaitWritable(uint32_t ms)
{
    const int r = line->WaitWritable(ms);
    Require(r >= 0, "WaitCommEvent", "line hung up");
    // False means no room yet, not a broken line; that raises.
    return r > 0;
}

size_t CSerialPort::ReadNow(void* buffer, size_t length, uint32_t ms)
{
    const long n = line->Read(static_cast<uint8_t*>(buffer), length, ms);
    Require(n >= 0, "ReadFile", "reading the plotter's answer failed");
    return static_cast<size_t>(n);
}

long CSerialPort::OutputQueued()
{
    const long queued = line->OutputQueued();
    Require(queued >= 0, "ClearCommError", "queue query failed");
    return queued;
}

long CSerialPort::DiscardOutput(bool stopFirst)
{
    const long dropped = line->DiscardOutput(stopFirst);
    Require(dropped >= 0, "PurgeComm", "discarding the queue failed");
    return dropped;
}

void CSerialPort::GetStatus(SerialStatus& status)
{
    // Cleared first, so a closed port reports no holds and an empty queue; IsReady therefore has
    // to test open itself.
    status = SerialStatus{};
    if (!open) return;
    uint32_t errors = 0;
    Require(line->ClearErrors(errors, &status), "ClearCommError", "status query failed");
}

bool CSerialPort::IsReady()
{
    if (!open) return false;
    SerialStatus s;
    GetStatus(s);
    // One hold is enough to make the port not ready. The termios line sets only the CTS, DSR and
    // XOFF ones.
    return !(s.ctsHold || s.dsrHold || s.rlsdHold || s.xoffHold || s.xoffSent || s.eof || s.txim);
}

void CSerialPort::GetState(SerialState& state)
{
    // On a closed port the caller's state is left untouched.
    if (!open) return;
    Require(line->GetState(state), "GetCommState", "the line settings were refused");
}

void CSerialPort::SetState(const SerialState& state)
{
    if (!open) return;
    Require(line->SetState(state), "SetCommState", "the line settings were refused");
}

} // namespace vellum
