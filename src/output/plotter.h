#pragma once
// CPlotter: the plotter command writer. It says what to send, in the language of the settings
// (see model/plotter_dialect.h), and hands every command to one channel: a plot file, the serial
// port or the parallel port (see channel_factory.h).
//
// x and y are the integer coordinates times the horizontal and vertical compensation factors,
// rounded half away from zero. Commands follow each other with nothing in between.
#include "model/plotter_dialect.h"
#include "model/plotter_settings.h"
#include "output/buffer_handshake.h"
#include "output/channel.h"
#include "output/channel_factory.h"
#include "output/clock.h"
#include "output/command_stream.h"
#include "output/output_encoding.h"
#include "output/travel_order.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPlotter {
public:
    explicit CPlotter(vellum::PlotterChannels channels = vellum::PlotterChannels());
    virtual ~CPlotter();
    CPlotter(const CPlotter&) = delete;
    CPlotter& operator=(const CPlotter&) = delete;

    // A non-empty path opens the file channel, else the port the settings name. False for a
    // language no dialect speaks or a channel that cannot be opened (Failure() says why).
    bool Open(PlotterSettings settings, const std::string& path = std::string());
    // False when the channel could not finish cleanly; for a plot file, when any of it failed to
    // be written. Whatever a serial line still queues is dropped: Drain first to deliver it.
    bool Close();
    // Ends without putting the job in place: a plot file keeps its old content (see Channel::Abandon).
    void Abandon();
    bool IsOpen() const { return channel != nullptr; }
    // Asked while a plot file opened later (a FIFO, a device) takes nothing, with how long it
    // has; false gives up the write.
    void SetFileHoldWatcher(std::function<bool(uint64_t heldMs)> watcher) { fileHoldWatcher = std::move(watcher); }
    bool IsReady();

    // Delivers one command. A channel that is not ready costs a pause of up to 100 ms and false. A
    // command the channel took only in part is not sent again whole: its retry (the same text)
    // continues from the first byte not yet delivered, and a different text first finishes the
    // broken one. False at once on a failed channel.
    bool Send(std::string text) { return SendText(text); }
    bool SendInit() { return dialect && SendText(dialect->init); }
    bool SendEnd() { return dialect && SendText(dialect->end); }
    bool MoveTo(int32_t x, int32_t y) { return SendPoint(false, x, y); }
    bool DrawTo(int32_t x, int32_t y) { return SendPoint(true, x, y); }
    // MoveTo the first point and DrawTo the rest. False when any was not taken; nothing is retried.
    //
    // Into a plot file, which takes every write whole or fails, the classic point commands gather
    // into chunks of kFileChunk bytes: what is gathered goes out with the next other command, at
    // Flush (the end of a block) and at Close, and a failed write shows then. With a point watcher
    // each polyline goes out as it is sent, so the watcher hears only of points taken.
    bool SendPolyline(vellum::PointSpan points);
    std::string MoveCommand(int32_t x, int32_t y) const;
    std::string EndCommand() const { return dialect ? std::string(dialect->end) : std::string(); }

    // How point commands are written from the next block on, where the language takes the
    // encoding (see PlotterDialect::Takes); Open keeps it.
    void SetEncoding(vellum::EncodingChoice choice);
    // The plotter's buffer handshake on a serial line from the next Open on; with one, the line's
    // own flow control is off. Other destinations do without.
    void SetHandshake(vellum::BufferHandshake chosen) { handshake = chosen; }

    // Ends a block: sends the list being built and returns to absolute mode, so the next point
    // is written as an absolute command. Does nothing for the classic encoding. False, like
    // Send, when the channel did not take it; call again to retry.
    bool Flush();
    static constexpr size_t kFileChunk = 256 * 1024;

    // The order in which the plot job sends each block's polylines; Open keeps it.
    void SetOrder(vellum::TravelOrder chosen) { travelOrder = chosen; }
    vellum::TravelOrder Order() const { return travelOrder; }
    // Told of every point once the channel has taken its command (for estimates).
    void SetPointWatcher(std::function<void(bool penDown, int32_t x, int32_t y)> watch)
    {
        pointWatcher = std::move(watch);
    }

    // Drops the plot data still queued in the operating system and answers how many bytes that
    // was. A command the drop cut in two is owed: the next Send completes it first, so the
    // plotter never reads two commands run together.
    size_t Discard();
    // Waits at most ms for the queued bytes to reach the plotter: taken once they all have.
    vellum::ChannelAnswer::Kind Drain(uint32_t ms);
    // How long the channel has taken nothing (since the last byte it took, or since Open).
    uint64_t HeldMs() { return stream.HeldMs(); }
    // Bytes the channel took since Open, less those a Discard dropped.
    uint64_t BytesHanded() const { return stream.BytesHanded(); }
    // Of those, the ones that may not have reached the plotter (see Channel::InFlight).
    std::optional<size_t> InFlight() { return channel ? channel->InFlight() : std::nullopt; }

    // Why the channel could not be opened or stopped working; empty while all is well.
    bool HasFailed() const { return failure.Failed() || (channel && channel->HasFailed()); }
    vellum::ChannelFailure Failure() const;
    // The device or file the last Open named.
    const std::string& Device() const { return failure.device; }

    const PlotterSettings& Settings() const { return settings; }

private:
    // The point after compensation, rounded half away from zero. A factor of 1 leaves every point
    // as it is, and most plotters need no other.
    void Compensate(int32_t x, int32_t y, int32_t& cx, int32_t& cy) const
    {
        cx = settings.horzCompensation == 1.0f ? x : Compensated(x, settings.horzCompensation);
        cy = settings.vertCompensation == 1.0f ? y : Compensated(y, settings.vertCompensation);
    }
    static int32_t Compensated(int32_t v, float factor);
    // Writes the command of a point, after compensation, into buffer; returns its length.
    size_t FormatPoint(char (&buffer)[vellum::PlotterDialect::kPointSize], bool penDown, int32_t x, int32_t y) const;
    bool SendPoint(bool penDown, int32_t x, int32_t y);
    // Any other text: the gathered point commands go first.
    bool SendText(std::string_view text) { return SendGathered() && stream.Send(text); }
    // Classic point commands into a plot file gather in fileText.
    bool Gathers() const { return toFile && dialect && !Encoded(); }
    // Adds the command of a point to fileText, handing on a full chunk first.
    bool Gather(bool penDown, int32_t x, int32_t y);
    // Hands what fileText holds to the stream; true when there was nothing or it was taken.
    bool SendGathered();
    bool SendEncodedPoint(bool penDown, int32_t x, int32_t y);
    // Sends the encoded command that did not go out yet; true when there is none left.
    bool SendUnsent();
    // Finishes the list being built and sends it.
    bool SendList();
    bool Encoded() const
    {
        return encodingChoice.encoding != vellum::OutputEncoding::kClassic && dialect &&
               dialect->Takes(encodingChoice.encoding);
    }

    vellum::PlotterChannels channels;
    vellum::Clock& clock;

    std::function<bool(uint64_t)> fileHoldWatcher;
    std::unique_ptr<vellum::Channel> channel;
    vellum::ChannelFailure failure; // of Open; the channel keeps its own afterwards
    vellum::CommandStream stream;

    PlotterSettings settings;
    const vellum::PlotterDialect* dialect = nullptr; // of the last Open that knew the language

    // The encoding, the list being built, a finished list the channel has not taken yet, and
    // where the pen was last sent (after compensation).
    vellum::EncodingChoice encodingChoice;
    vellum::TravelOrder travelOrder = vellum::TravelOrder::kAsDrawn;
    std::function<void(bool penDown, int32_t x, int32_t y)> pointWatcher;
    vellum::BufferHandshake handshake = vellum::BufferHandshake::kNone;
    vellum::PointListEncoder encoder{encodingChoice};
    std::string unsent;
    std::vector<char> fileText; // gathered point commands, kFileChunk bytes and room for one more
    size_t fileTextUsed = 0;
    bool toFile = false;     // opened on a plot file
    bool positioned = false; // the last point was sent, so the next can be relative to it
    bool relative = false;   // the plotter was put in relative mode
    int32_t lastX = 0, lastY = 0;
};
