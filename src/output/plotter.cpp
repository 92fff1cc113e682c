#include "output/plotter.h"

#include "model/units.h"

using namespace vellum;

CPlotter::CPlotter(PlotterChannels ch)
    : channels(std::move(ch)), clock(channels.clock ? *channels.clock : SystemClock()),
      stream(clock, channels.yieldEvents)
{
    channels.clock = &clock;
}

CPlotter::~CPlotter() { Close(); }

bool CPlotter::Open(PlotterSettings s, const std::string& path)
{
    Close();
    const PlotterDialect* spoken = DialectOf(s.plotterLanguage);
    if (!spoken) return false;
    settings = s;
    dialect = spoken;
    stream.Reset();
    encoder = PointListEncoder(encodingChoice);
    unsent.clear();
    fileTextUsed = 0;
    positioned = relative = false;
    toFile = !path.empty();

    channel = OpenPlotterChannel(s, ChannelRequest{path, fileHoldWatcher, handshake}, channels, failure);
    if (!channel) return false;
    stream.Begin(*channel);
    return true;
}

bool CPlotter::Close()
{
    if (!channel) return true;
    const bool gathered = SendGathered();
    stream.End();
    const bool ok = channel->Close() && gathered;
    // The reason outlives the channel, so a caller can still say why the close failed.
    if (channel->HasFailed()) failure = channel->Failure();
    channel.reset();
    return ok;
}

void CPlotter::Abandon()
{
    if (!channel) return;
    // A device written into gets what was gathered; a replaced plot file stays as it was anyway.
    SendGathered();
    stream.End();
    channel->Abandon();
    if (channel->HasFailed()) failure = channel->Failure();
    channel.reset();
}

ChannelFailure CPlotter::Failure() const
{
    if (channel && channel->HasFailed()) return channel->Failure();
    return failure;
}

bool CPlotter::IsReady() { return channel && channel->IsReady(); }

int32_t CPlotter::Compensated(int32_t v, float factor)
{
    return RoundToUnit(static_cast<double>(v) * static_cast<double>(factor));
}

size_t CPlotter::FormatPoint(char (&buffer)[PlotterDialect::kPointSize], bool penDown, int32_t x, int32_t y) const
{
    int32_t cx = 0, cy = 0;
    Compensate(x, y, cx, cy);
    return dialect->FormatPoint(buffer, penDown, cx, cy);
}

std::string CPlotter::MoveCommand(int32_t x, int32_t y) const
{
    if (!dialect) return std::string();
    char buffer[PlotterDialect::kPointSize];
    return std::string(buffer, FormatPoint(buffer, false, x, y));
}

void CPlotter::SetEncoding(EncodingChoice choice)
{
    encodingChoice = choice;
    encoder = PointListEncoder(choice);
}

bool CPlotter::SendUnsent()
{
    if (unsent.empty()) return true;
    if (!stream.Send(unsent)) return false;
    unsent.clear();
    return true;
}

bool CPlotter::SendEncodedPoint(bool penDown, int32_t x, int32_t y)
{
    if (!SendUnsent()) return false;
    int32_t cx = 0, cy = 0;
    Compensate(x, y, cx, cy);
    // A move too long for a plotter's 32-bit numbers goes as an absolute command, as a block's
    // first point does.
    if (positioned && !PointListEncoder::MoveFits(int64_t(cx) - lastX, int64_t(cy) - lastY) && !Flush()) return false;
    char buffer[PlotterDialect::kPointSize];
    if (!positioned) {
        // The first point of a block: one absolute command, as in the classic stream.
        if (!stream.Send(std::string_view(buffer, FormatPoint(buffer, penDown, x, y)))) return false;
        Compensate(x, y, lastX, lastY);
        positioned = true;
        return true;
    }
    if (!encoder.Fits(penDown) && !SendList()) return false;
    // Deltas between rounded absolute positions: the pen lands exactly where the classic stream
    // puts it, however long the list.
    encoder.Add(penDown, int64_t(cx) - lastX, int64_t(cy) - lastY);
    lastX = cx;
    lastY = cy;
    return true;
}

bool CPlotter::SendList()
{
    // A compact list switches the plotter to relative mode the first time.
    const bool enterRelative = encodingChoice.encoding == OutputEncoding::kCompact && !relative;
    unsent = encoder.Take(enterRelative);
    if (enterRelative) relative = true;
    return SendUnsent();
}

bool CPlotter::Flush()
{
    if (!channel) return true;
    if (!Encoded()) return SendGathered();
    if (!SendUnsent()) return false;
    if (!encoder.Empty() && !SendList()) return false;
    if (relative) {
        if (!stream.Send(PointListEncoder::kLeaveRelative)) return false;
        relative = false;
    }
    positioned = false;
    return true;
}

bool CPlotter::SendPolyline(vellum::PointSpan points)
{
    if (points.empty()) return true;
    if (!Gathers()) {
        bool taken = true;
        for (size_t i = 0; i < points.size(); ++i)
            taken = (i == 0 ? MoveTo(points[i].x, points[i].y) : DrawTo(points[i].x, points[i].y)) && taken;
        return taken;
    }
    // A write and a clock reading per command cost more than formatting it.
    bool taken = true;
    for (size_t i = 0; i < points.size(); ++i) taken = Gather(i > 0, points[i].x, points[i].y) && taken;
    if (!pointWatcher) return taken;
    if (!SendGathered()) return false;
    for (size_t i = 0; i < points.size(); ++i) pointWatcher(i > 0, points[i].x, points[i].y);
    return taken;
}

bool CPlotter::Gather(bool penDown, int32_t x, int32_t y)
{
    const bool handed = fileTextUsed < kFileChunk || SendGathered();
    if (fileText.empty()) fileText.resize(kFileChunk + PlotterDialect::kPointSize);
    int32_t cx = 0, cy = 0;
    Compensate(x, y, cx, cy);
    char* const at = fileText.data() + fileTextUsed;
    fileTextUsed += static_cast<size_t>(dialect->AppendPoint(at, penDown, cx, cy) - at);
    return handed;
}

bool CPlotter::SendGathered()
{
    if (fileTextUsed == 0) return true;
    // A plot file takes a write whole or fails for good, so nothing is kept for a retry.
    const bool taken = stream.Send(std::string_view(fileText.data(), fileTextUsed));
    fileTextUsed = 0;
    return taken;
}

bool CPlotter::SendPoint(bool penDown, int32_t x, int32_t y)
{
    if (Gathers() && !pointWatcher) return Gather(penDown, x, y);
    if (!SendGathered()) return false;
    bool taken = false;
    if (Encoded()) {
        taken = SendEncodedPoint(penDown, x, y);
    } else {
        char buffer[PlotterDialect::kPointSize];
        taken = dialect && stream.Send(std::string_view(buffer, FormatPoint(buffer, penDown, x, y)));
    }
    if (taken && pointWatcher) pointWatcher(penDown, x, y);
    return taken;
}

size_t CPlotter::Discard()
{
    if (!channel) return 0;
    // Points not yet sent are dropped with the rest; the next point is an absolute one.
    encoder = PointListEncoder(encodingChoice);
    unsent.clear();
    fileTextUsed = 0;
    positioned = false;
    return stream.Discard();
}

ChannelAnswer::Kind CPlotter::Drain(uint32_t ms)
{
    if (!channel) return ChannelAnswer::kFailed;
    return SendGathered() ? stream.Drain(ms) : ChannelAnswer::kFailed;
}
