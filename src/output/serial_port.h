#pragma once
// The serial output channel: opens serial port N with the plotter's line settings and flow control,
// hands over what the system takes without waiting, and tells whether the line may transmit now.
// Failed system calls go to the debug trace and raise PortFailure.
#include "model/plotter_settings.h"
#include "output/port_failure.h"
#include "output/serial_line.h"

#include <functional>
#include <memory>
#include <string>

namespace vellum {

// The line settings of the settings record.
struct LineSettings {
    int baudRate = 9600;
    Parity parity = Parity::kNone;
    uint8_t dataBits = 8;
    StopBits stopBits = StopBits::kOne;
    FlowControl flowControl = FlowControl::kNone;

    // The record's line, with flowControl in place of the record's own.
    static LineSettings Of(const PlotterSettings& settings, FlowControl flowControl);
};

class CSerialPort {
public:
    using DeviceForPort = std::function<std::string(int portNumber)>;

    // device names the device of a port number; line is the system layer (termios by default).
    explicit CSerialPort(DeviceForPort device, std::unique_ptr<SerialLine> line = MakeTermiosLine());
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Port numbers outside 1 to 255 open nothing and raise nothing.
    void Open(int portNumber, const LineSettings& settings);
    // Closes at once: whatever still waits in the output queue is dropped, so a close never waits
    // on a plotter that holds the line (drain first to deliver it). Never raises.
    void Close();
    bool IsOpen() const { return open; }

    // Hands over what the system takes of length bytes now: the count, 0 when it takes none.
    size_t WriteNow(const void* buffer, size_t length);
    // Waits up to ms for room in the output queue; true when there is room. Raises on a hang-up.
    bool WaitWritable(uint32_t ms);
    // Bytes still in the system's output queue.
    long OutputQueued();
    // Whether that count is the truth (see SerialLine::CountsQueue).
    bool CountsQueue() const { return line->CountsQueue(); }
    // Drops the output queue; the bytes it held (see SerialLine::DiscardOutput).
    long DiscardOutput(bool stopFirst);
    // Takes up to length bytes the plotter sent, waiting up to ms for the first: the count, 0 when
    // nothing came. Raises when the device hung up or broke.
    size_t ReadNow(void* buffer, size_t length, uint32_t ms);

    void GetStatus(SerialStatus& status);
    // Open and none of the transmit-hold conditions set.
    bool IsReady();
    void GetState(SerialState& state);
    void SetState(const SerialState& state);

private:
    // Raises the failure of a system call that did not succeed, after tracing it under the name
    // of the call it stands for; detail says what failed for when the system gives no reason.
    void Require(bool ok, const char* call, const char* detail) const;

    DeviceForPort deviceForPort;
    std::unique_ptr<SerialLine> line;
    bool open = false;
};

// Applies the settings to a line state; a choice outside its list leaves its fields.
void ApplyLineSettings(SerialState& state, const LineSettings& settings);

} // namespace vellum
