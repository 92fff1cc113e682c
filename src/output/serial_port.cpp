#include "output/serial_port.h"

#include "output/debug_trace.h"

#include <algorithm>

namespace vellum {

namespace {

// A failed system call is traced under the name of the call it stands for, then raised.
void Require(bool ok, const char* call)
{
    if (ok) return;
    DebugTrace("Failed in call to %s\n", call);
    throw PortFailure{};
}

} // namespace

CSerialPort::CSerialPort(DeviceForPort device, std::unique_ptr<SerialLine> systemLine)
    : deviceForPort(std::move(device)), line(std::move(systemLine))
{}

CSerialPort::~CSerialPort() { Close(); }

void ApplyLineSettings(SerialState& s, int baudRate, int parity, uint8_t dataBits, int stopBits, int flowControl)
{
    s.baudRate = baudRate;
    // Positions follow the settings dialog: even, odd, none, mark, space.
    static const int kParity[] = {SerialState::kEvenParity, SerialState::kOddParity, SerialState::kNoParity,
                                  SerialState::kMarkParity, SerialState::kSpaceParity};
    if (parity >= 0 && parity < 5) s.parity = kParity[parity];
    s.byteSize = dataBits;
    if (stopBits >= 0 && stopBits <= 2) s.stopBits = stopBits;
    s.dsrSensitivity = false;
    switch (flowControl) {
    case 0: // none
        s.outxCtsFlow = s.outxDsrFlow = s.outX = s.inX = false;
        break;
    case 1: // CTS / RTS
        s.outxCtsFlow = true, s.outxDsrFlow = false, s.outX = s.inX = false;
        s.rtsControl = SerialState::kRtsHandshake;
        break;
    case 2: // CTS / DTR
        s.outxCtsFlow = true, s.outxDsrFlow = false, s.outX = s.inX = false;
        s.dtrControl = SerialState::kDtrHandshake;
        break;
    case 3: // DSR / RTS
        s.outxCtsFlow = false, s.outxDsrFlow = true, s.outX = s.inX = false;
        s.rtsControl = SerialState::kRtsHandshake;
        break;
    case 4: // DSR / DTR
        s.outxCtsFlow = false, s.outxDsrFlow = true, s.outX = s.inX = false;
        s.dtrControl = SerialState::kDtrHandshake;
        break;
    case 5: // XON / XOFF
        s.outxCtsFlow = s.outxDsrFlow = false, s.outX = s.inX = true;
        s.xonChar = 0x11, s.xoffChar = 0x13, s.xonLim = 100, s.xoffLim = 100;
        break;
    default: break;
    }
}

void CSerialPort::Open(int portNumber, int baudRate, int parity, uint8_t dataBits, int stopBits, int flowControl,
                       bool asynchronous)
{
    if (portNumber < 1 || portNumber > 255) return;
    Close();
    if (!line->Open(deviceForPort(portNumber), asynchronous)) {
        DebugTrace("Failed to open up the comms port\n");
        throw PortFailure{};
    }
    open = true;
    overlapped = asynchronous;

    // Only the fields the settings speak of change; the rest stay as the driver had them.
    SerialState state;
    GetState(state);
    ApplyLineSettings(state, baudRate, parity, dataBits, stopBits, flowControl);
    SetState(state);
}

void CSerialPort::Close()
{
    if (!open) return;
    // The kernel would hold the close until a held queue drained; the job has drained what it
    // meant to deliver.
    if (line->OutputQueued() > 0) line->DiscardOutput(false);
    if (!line->Close()) DebugTrace("Failed to close up the comms port, GetLastError:%d\n", line->LastError());
    open = false;
    overlapped = false;
}

size_t CSerialPort::WriteNow(const void* buffer, size_t length)
{
    size_t taken = 0;
    while (taken < length) {
        const long n = line->Write(static_cast<const uint8_t*>(buffer) + taken, length - taken);
        Require(n >= 0, "WriteFile");
        if (n == 0) break;
        taken += static_cast<size_t>(n);
    }
    return taken;
}

void CSerialPort::Push(SerialWrite& record)
{
    record.transferred += WriteNow(record.bytes.data() + record.transferred, record.bytes.size() - record.transferred);
}

bool CSerialPort::WaitWritable(uint32_t ms)
{
    const int r = line->WaitWritable(ms);
    Require(r >= 0, "WaitCommEvent");
    return r > 0;
}

size_t CSerialPort::ReadNow(void* buffer, size_t length, uint32_t ms)
{
    const long n = line->Read(static_cast<uint8_t*>(buffer), length, ms);
    Require(n >= 0, "ReadFile");
    return static_cast<size_t>(n);
}

long CSerialPort::OutputQueued()
{
    const long queued = line->OutputQueued();
    Require(queued >= 0, "ClearCommError");
    return queued;
}

long CSerialPort::DiscardOutput(bool stopFirst)
{
    const long dropped = line->DiscardOutput(stopFirst);
    Require(dropped >= 0, "PurgeComm");
    return dropped;
}

bool CSerialPort::Write(const void* buffer, size_t length, SerialWrite& record, size_t* written)
{
    if (!open || !overlapped) return false;
    record.bytes.assign(static_cast<const char*>(buffer), length);
    record.transferred = 0;
    Push(record);
    if (!record.Done()) return false;
    if (written) *written = record.transferred;
    return true;
}

bool CSerialPort::WaitForWrite(const SerialWrite& record, uint32_t ms)
{
    if (!open || record.Done()) return true;
    return WaitWritable(ms);
}

void CSerialPort::GetWriteResult(SerialWrite& record, size_t& transferred, bool wait)
{
    transferred = 0;
    if (!open || !overlapped) return;
    Push(record);
    while (wait && !record.Done()) {
        WaitWritable(100);
        Push(record);
    }
    transferred = record.transferred;
}

void CSerialPort::ClearErrors(uint32_t& errors)
{
    errors = 0;
    if (!open) return;
    Require(line->ClearErrors(errors, nullptr), "ClearCommError");
}

void CSerialPort::GetStatus(SerialStatus& status)
{
    status = SerialStatus{};
    if (!open) return;
    uint32_t errors = 0;
    Require(line->ClearErrors(errors, &status), "ClearCommError");
}

bool CSerialPort::IsReady()
{
    if (!open) return false;
    SerialStatus s;
    GetStatus(s);
    return !(s.ctsHold || s.dsrHold || s.rlsdHold || s.xoffHold || s.xoffSent || s.eof || s.txim);
}

void CSerialPort::GetState(SerialState& state)
{
    if (!open) return;
    Require(line->GetState(state), "GetCommState");
}

void CSerialPort::SetState(const SerialState& state)
{
    if (!open) return;
    Require(line->SetState(state), "SetCommState");
}

} // namespace vellum
