#pragma once
// A plotter device that is not a terminal, such as a USB printer-class plotter (/dev/usb/lp0) or
// a FIFO: a plain byte stream without line settings. Where the printer driver reports its status,
// paper out, off line and error are failures with that reason, and busy is "not ready". What a
// FIFO's reader has not taken yet is counted, so a reader that takes nothing holds the end of
// the job instead of passing for a plotter that plotted it.
#include "output/channel.h"
#include "output/clock.h"

namespace vellum {

class PlainDeviceChannel final : public Channel {
public:
    PlainDeviceChannel(std::string path, Clock& clock);
    ~PlainDeviceChannel() override;
    PlainDeviceChannel(const PlainDeviceChannel&) = delete;
    PlainDeviceChannel& operator=(const PlainDeviceChannel&) = delete;

    // Opens for writing without blocking, exclusively where the system allows; false with Failure().
    bool Open();

    bool IsReady() override;
    void WaitReady(uint32_t ms) override;
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    // Waits at most ms for a FIFO's reader to take what it holds; a device has no queue of ours.
    ChannelAnswer Drain(uint32_t ms) override;
    size_t Queued() override;
    std::optional<size_t> InFlight() override;
    bool Close() override;

private:
    // False when the printer driver reports a condition that stops printing (and records it).
    bool PrinterReady(bool& busy);

    Clock& clock;
    int fd = -1;
    bool printerStatus = true; // the driver answers the printer status query
    bool fifo = false;
};

// Whether path names an existing device that is not a terminal (a USB printer, a FIFO): it is
// then written as a plain byte stream rather than set up as a serial line.
bool IsPlainDevice(const std::string& path);

} // namespace vellum
