#pragma once
// The serial output channel: opens serial port N with the plotter's line settings and flow control,
// starts writes that need not finish at once, reports their progress and whether the line may
// transmit now. Failed system calls go to the debug trace and raise PortFailure.
#include "output/serial_line.h"

#include <functional>
#include <memory>
#include <string>

namespace vellum {

// One write that may be only partly done: it keeps its own copy of the bytes and how many the
// system has taken, so the rest can be pushed later and nothing refers to the caller's buffer.
struct SerialWrite {
    std::string bytes;
    size_t transferred = 0;
    bool Done() const { return transferred == bytes.size(); }
};

class CSerialPort {
public:
    using DeviceForPort = std::function<std::string(int portNumber)>;

    // device names the device of a port number; line is the system layer (termios by default).
    explicit CSerialPort(DeviceForPort device, std::unique_ptr<SerialLine> line = MakeTermiosLine());
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Port numbers outside 1 to 255 open nothing and raise nothing. parity, stopBits and
    // flowControl are the list positions of the settings.
    void Open(int portNumber, int baudRate, int parity, uint8_t dataBits, int stopBits, int flowControl,
              bool overlapped);
    // Closes at once: whatever still waits in the output queue is dropped, so a close never waits
    // on a plotter that holds the line (drain first to deliver it). Never raises.
    void Close();
    bool IsOpen() const { return open; }

    // Starts writing length bytes into record. True when the system took them all at once
    // (written, when given, gets the count); false when the rest is pending or the port is not
    // open for asynchronous writes.
    bool Write(const void* buffer, size_t length, SerialWrite& record, size_t* written);
    // Pushes what the record still holds and gives the bytes it has delivered so far; waits for
    // all of them only when wait is true.
    void GetWriteResult(SerialWrite& record, size_t& transferred, bool wait);
    // Waits up to ms for the line to take more of the record; true when it may. Raises when the
    // device hung up.
    bool WaitForWrite(const SerialWrite& record, uint32_t ms);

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
    // The system's error number of the last failed call.
    int LastError() const { return line->LastError(); }

    void ClearErrors(uint32_t& errors);
    void GetStatus(SerialStatus& status);
    // Open and none of the transmit-hold conditions set.
    bool IsReady();
    void GetState(SerialState& state);
    void SetState(const SerialState& state);

private:
    void Push(SerialWrite& record);

    DeviceForPort deviceForPort;
    std::unique_ptr<SerialLine> line;
    bool open = false;
    bool overlapped = false;
};

// Applies the list positions of the settings to a line state; indexes out of range leave their fields.
void ApplyLineSettings(SerialState& state, int baudRate, int parity, uint8_t dataBits, int stopBits, int flowControl);

} // namespace vellum
