#pragma once
// The serial line layer under CSerialPort: the operating system's side of a serial device, behind
// an interface so the channel can be tested with a scripted line. The real one is on termios.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vellum {

// The line settings CSerialPort reads and writes, in the terms of the serial channel.
struct SerialState {
    enum Parity {
        kNoParity = 0,
        kOddParity = 1,
        kEvenParity = 2,
        kMarkParity = 3,
        kSpaceParity = 4
    };
    enum StopBits {
        kOneStopBit = 0,
        kOnePointFiveStopBits = 1,
        kTwoStopBits = 2
    };
    enum DtrControl {
        kDtrDisable = 0,
        kDtrEnable = 1,
        kDtrHandshake = 2
    };
    enum RtsControl {
        kRtsDisable = 0,
        kRtsEnable = 1,
        kRtsHandshake = 2
    };

    int baudRate = 9600;
    int parity = kNoParity;
    int byteSize = 8;
    int stopBits = kOneStopBit;
    bool outxCtsFlow = false; // transmit only while CTS is asserted
    bool outxDsrFlow = false; // transmit only while DSR is asserted
    bool dsrSensitivity = false;
    int dtrControl = kDtrEnable;
    int rtsControl = kRtsEnable;
    bool outX = false; // stop transmitting on XOFF, resume on XON
    bool inX = false;  // send XOFF/XON as our own receive buffer fills and drains
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    uint16_t xonLim = 0;
    uint16_t xoffLim = 0;
};

// Why the line may not transmit now, and what waits in its output queue.
struct SerialStatus {
    bool ctsHold = false;  // CTS flow on and CTS low
    bool dsrHold = false;  // DSR flow on and DSR low
    bool rlsdHold = false; // carrier flow on and carrier low (never used for output here)
    bool xoffHold = false; // XON/XOFF on and the receiver's XOFF stopped the output
    bool xoffSent = false; // we sent XOFF ourselves
    bool eof = false;
    bool txim = false;
    uint32_t outQueue = 0; // bytes not yet on the wire
};

// Error flags of the line since the last query.
enum SerialError : uint32_t {
    kRxOver = 0x01,
    kOverrun = 0x02,
    kRxParity = 0x04,
    kFrame = 0x08,
    kBreak = 0x10,
};

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Results: false on failure, with the reason in LastError(). Writes never block.
    virtual bool Open(const std::string& device) = 0;
    virtual bool Close() = 0;
    virtual bool GetState(SerialState& state) = 0;
    virtual bool SetState(const SerialState& state) = 0;
    // Error flags since the last call; status (may be null) filled when given.
    virtual bool ClearErrors(uint32_t& errors, SerialStatus* status) = 0;
    // Hands bytes to the system without blocking: the count taken (0 when it can take none now), -1 on failure.
    virtual long Write(const uint8_t* data, size_t length) = 0;
    // Waits up to ms for room in the output queue: 1 when there is room, 0 when there is none yet,
    // -1 when the device hung up or broke (the reason in LastError()).
    virtual int WaitWritable(uint32_t ms) = 0;
    // Bytes in the output queue; -1 on failure. Lines that cannot count their queue answer 0.
    virtual long OutputQueued() = 0;
    // Whether OutputQueued counts what is on its way to the device; a pseudo-terminal answers 0
    // however much its buffer holds.
    virtual bool CountsQueue() const { return true; }
    // Drops the output queue and answers how many bytes it held; -1 on failure. With stopFirst the
    // output is stopped while the queue is counted, so the count is exact even on a moving line;
    // without, a receiver's XOFF hold is left as it was.
    virtual long DiscardOutput(bool stopFirst) = 0;
    // Takes what the far end sent, waiting up to ms for its first byte: the count, 0 when nothing
    // came, -1 on failure. A line that cannot hear the far end hears nothing.
    virtual long Read(uint8_t*, size_t, uint32_t) { return 0; }
    virtual int LastError() const = 0;
};

// The termios line of this machine.
std::unique_ptr<SerialLine> MakeTermiosLine();

} // namespace vellum
