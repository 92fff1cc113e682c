#pragma once
// CPlotter: the plotter command writer. It speaks one of two plotter languages and hands every
// command to one channel: a plot file, the serial port or the parallel port.
//
//   language   init        end       pen up   pen down   point command
//   1 HP-GL    IN;PU0,0;   PU;PG;    PU       PD         <pen><x>,<y>;
//   2 DMPL     ;:          @;        U        D          <pen><x>,<y>;
//
// x and y are the integer coordinates times the horizontal and vertical compensation factors,
// rounded half away from zero. Commands follow each other with nothing in between.
#include "model/plotter_settings.h"
#include "output/clock.h"
#include "output/lpt_port.h"
#include "output/port_bus.h"
#include "output/serial_line.h"
#include "output/serial_port.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// Where the device channels come from; the defaults are this machine's.
struct PlotterChannels {
    // Device of serial port N; by default /dev/ttyS<N-1>.
    CSerialPort::DeviceForPort deviceForPort;
    std::function<std::unique_ptr<SerialLine>()> makeSerialLine;
    // The register bus the parallel channel drives; by default ppdev.
    std::function<std::shared_ptr<PortBus>()> makePortBus;
    Clock* clock = nullptr;
    // Called while a serial write waits, so a GUI can process its pending events.
    std::function<void()> yieldEvents;
};

} // namespace vellum

class CPlotter {
public:
    explicit CPlotter(vellum::PlotterChannels channels = vellum::PlotterChannels());
    virtual ~CPlotter();
    CPlotter(const CPlotter&) = delete;
    CPlotter& operator=(const CPlotter&) = delete;

    // A non-empty path opens the file channel, else the port the settings name. False for a
    // language other than 1 or 2 or a channel that cannot be opened.
    bool Open(PlotterSettings settings, const std::string& path = std::string());
    // False when the channel could not finish cleanly; for a plot file, when any of it failed to
    // be written. The file is written beside its target and takes its place only when complete.
    bool Close();
    bool IsOpen() const;
    bool IsReady();

    // Delivers one command. A channel that is not ready costs a 100 ms pause and false. A command
    // the channel took only in part is not sent again whole: its retry (the same text) continues
    // from the first byte not yet delivered, and a different text first finishes the broken one.
    bool Send(std::string text) { return SendText(text); }
    // Send, tried again until the channel takes the text or ms have passed; for the last
    // commands of a plot, which have no one left to retry them.
    bool SendWithin(const std::string& text, uint32_t ms);
    bool SendInit() { return Send(initCommand); }
    bool SendEnd() { return Send(endCommand); }
    bool MoveTo(int32_t x, int32_t y) { return SendPoint(penUpCommand, x, y); }
    bool DrawTo(int32_t x, int32_t y) { return SendPoint(penDownCommand, x, y); }
    std::string MoveCommand(int32_t x, int32_t y) const;
    const std::string& EndCommand() const { return endCommand; }

    const PlotterSettings& Settings() const { return settings; }

    static constexpr uint32_t kNotReadyPauseMs = 100;
    static constexpr int kWritePasses = 10;
    static constexpr uint32_t kWritePassMs = 100;

private:
    // Writes the command of a point into buffer; returns its length.
    size_t FormatPoint(char (&buffer)[40], const std::string& pen, int32_t x, int32_t y) const;
    bool SendPoint(const std::string& pen, int32_t x, int32_t y);
    bool SendText(std::string_view text);
    // Bytes of out the channel took; less than all on a time-out or failure.
    size_t Deliver(std::string_view out);
    size_t DeliverSerial(std::string_view out);
    size_t DeliverParallel(std::string_view out);
    size_t DeliverFile(std::string_view out);
    bool OpenFile();
    bool CloseFile();

    vellum::PlotterChannels channels;
    vellum::Clock& clock;

    bool toFile = false;
    std::string filePath;
    std::string tempPath; // where the plot file is written until it is complete
    FILE* file = nullptr;
    bool fileFailed = false;
    std::vector<char> fileBuffer;
    uint64_t fileBytes = 0;     // handed to the stream so far
    uint64_t fileFlushedTo = 0; // where the disk has been asked to start writing up to
    std::unique_ptr<vellum::CSerialPort> serial;
    std::shared_ptr<vellum::PortBus> portBus;
    std::unique_ptr<vellum::CLptPort> lpt;

    PlotterSettings settings;
    std::string initCommand;
    std::string endCommand;
    std::string penUpCommand;
    std::string penDownCommand;

    // A command the channel took only in part, and the bytes of it still owed.
    std::string pendingText;
    std::string pendingRest;
};
