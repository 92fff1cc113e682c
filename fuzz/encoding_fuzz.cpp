// Random polylines through each output encoding and back: every encoded stream must move the pen
// exactly as the classic one, at any coordinates and compensation.
#include "output/plot_job.h"
#include "output/plotter.h"
#include "pen_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Keeps every byte it is given.
class Collect final : public vellum::Channel {
public:
    explicit Collect(std::string& into) : Channel("memory"), bytes(into) {}
    bool IsReady() override { return true; }
    void WaitReady(uint32_t) override {}
    vellum::ChannelAnswer Write(std::string_view data, uint32_t) override
    {
        bytes.append(data);
        return vellum::ChannelAnswer::Taken(data.size());
    }
    vellum::ChannelAnswer Drain(uint32_t) override { return vellum::ChannelAnswer::Taken(0); }
    bool Close() override { return true; }

private:
    std::string& bytes;
};

// Plots the drawing through a fresh plotter whose device channel appends to a local string, and
// returns the bytes sent. The channel holds only a reference, so the string is declared before the
// plotter and outlives it.
std::string Plot(const CPolylineArray& drawing, const PlotterSettings& settings, vellum::EncodingChoice encoding)
{
    std::string stream;
    vellum::PlotterChannels channels;
    channels.makeDeviceChannel = [&stream](const PlotterSettings&, vellum::ChannelFailure&) {
        return std::make_unique<Collect>(stream);
    };
    CPlotter plotter(channels);
    plotter.SetEncoding(encoding);
    vellum::NoProgress progress;
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    vellum::PlotToDevice(settings, {PlotItem{"fuzz", 0, 3}}, plotter, progress, load, nullptr);
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Three bytes of settings come first, so the first point needs 12 bytes; an input of 10 or 11
    // plots an empty drawing.
    if (size < 10) return 0;
    PlotterSettings settings;
    settings.showBlock = data[0] & 1;
    // Factors from 0.5 to 1.5, and the points from the rest, nine bytes each.
    settings.horzCompensation = 0.5f + float(data[1]) / 255.0f;
    settings.vertCompensation = 0.5f + float(data[2]) / 255.0f;
    CPolylineArray drawing;
    CPolyline line;
    // A point takes nine bytes, x, y and a flag: 21 bytes give points at 3 and 12, and a shorter
    // tail is dropped.
    for (size_t at = 3; at + 9 <= size; at += 9) {
        int32_t x, y;
        // Copied rather than cast, since the offset is seldom aligned for an int32_t; any 32-bit
        // value can come out.
        std::memcpy(&x, data + at, 4);
        std::memcpy(&y, data + at + 4, 4);
        line.AddPoint(x, y);
        // An odd flag byte ends the polyline after this point, so a polyline may be a single
        // point.
        if (data[at + 8] & 1) {
            drawing.Add(line);
            line.Clear();
        }
    }
    // The last polyline counts even when no flag ended it.
    if (line.GetCount() > 0) drawing.Add(line);
    bool ok = false;
    const std::vector<PenStep> expected = ReadPenPath(Plot(drawing, settings, {}), ok);
    if (!ok) std::abort();
    for (const vellum::EncodingChoice encoding :
         {vellum::EncodingChoice{vellum::OutputEncoding::kCompact, 64},
          vellum::EncodingChoice{vellum::OutputEncoding::kPolylineEncoded, 64},
          vellum::EncodingChoice{vellum::OutputEncoding::kPolylineEncoded, 32}}) {
        // The comparison stands first because ReadPenPath sets ok, which the right side then
        // tests.
        if (!(ReadPenPath(Plot(drawing, settings, encoding), ok) == expected) || !ok) std::abort();
    }
    return 0;
}
