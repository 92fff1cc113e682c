// The compact and the HP-GL/2 encoded streams move the pen exactly as the classic one does.
#include "model/block_layout.h"
#include "output/output_encoding.h"
#include "output/plot_job.h"
#include "output/polyline_plot.h"
#include "output_fakes.h"
#include "pen_path.h"
#include "readers/drawing_loader.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>

using vellum::BlockLengthUnits;
using vellum::BlockWidthUnits;
using vellum::EncodingChoice;
using vellum::OutputEncoding;
using vellum::PointListEncoder;
using vellum::ReadDrawing;
using vellum::Reading;

namespace {

const EncodingChoice kEncodings[] = {{OutputEncoding::kClassic, 64},
                                     {OutputEncoding::kCompact, 64},
                                     {OutputEncoding::kPolylineEncoded, 64},
                                     {OutputEncoding::kPolylineEncoded, 32}};

// Answers false from the given point on.
class CancelAt final : public vellum::NoProgress {
public:
    explicit CancelAt(int point) : at(point) {}
    bool SetPointIndex(int i) override { return at < 0 || i < at; }

private:
    int at;
};

struct Job {
    FakeSerialPlotter device;
    vellum::PlotJobResult result;

    Job(EncodingChoice encoding, const PlotterSettings& settings, const CPolylineArray& drawing, int blocks,
        int cancelAtPoint = -1)
    {
        device.plotter.SetEncoding(encoding);
        CancelAt progress(cancelAtPoint);
        const auto load = [&drawing](const std::string&, CPolylineArray& d) {
            d = drawing;
            return true;
        };
        result =
            vellum::PlotToDevice(settings, {PlotItem{"d", 0, blocks - 1}}, device.plotter, progress, load, nullptr);
    }
    const std::string& Stream() const { return device.line->written; }
};

PlotterSettings Settings(float horz, float vert)
{
    PlotterSettings s;
    s.showBlock = true;
    s.flowControl = 0;
    s.horzCompensation = horz;
    s.vertCompensation = vert;
    return s;
}

// Polylines of random lengths and steps, some far out, over several blocks and strips.
CPolylineArray RandomDrawing(unsigned seed, int polylines, int range)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(1, 80), step(-range, range);
    std::vector<PointList> lines;
    for (int i = 0; i < polylines; ++i) {
        PointList pl;
        int x = step(random) + range, y = step(random) + range;
        for (int n = length(random); n > 0; --n) {
            pl.emplace_back(x, y);
            x += step(random) / 8;
            y += step(random) / 8;
        }
        lines.push_back(pl);
    }
    return MakeDrawing(lines);
}

std::vector<PenStep> PathOf(const std::string& stream)
{
    bool ok = false;
    std::vector<PenStep> path = ReadPenPath(stream, ok);
    EXPECT_TRUE(ok) << stream.substr(0, 200);
    return path;
}

bool Fits32(int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }

// The first number of the stream's point commands that a plotter's 32 bits cannot hold, as text;
// empty when every one fits.
std::string NumberPast32Bits(const std::string& stream)
{
    size_t start = 0;
    for (size_t end = stream.find(';'); end != std::string::npos; start = end + 1, end = stream.find(';', start)) {
        const std::string command = stream.substr(start, end - start);
        const std::string name = command.substr(0, 2);
        const std::string data = command.substr(std::min<size_t>(2, command.size()));
        if (name == "PU" || name == "PD") {
            for (size_t at = 0; at < data.size();) {
                const size_t comma = std::min(data.find(',', at), data.size());
                const int64_t n = std::stoll(data.substr(at, comma - at));
                if (!Fits32(n)) return command;
                at = comma + 1;
            }
        } else if (name == "PE") {
            const bool sevenBit = !data.empty() && data[0] == '7';
            for (size_t at = sevenBit ? 1 : 0; at < data.size();) {
                if (data[at] == '<' || data[at] == '=') {
                    ++at;
                    continue;
                }
                int64_t n = 0;
                if (!ReadPeNumber(data, at, sevenBit, n)) return command;
                if (!Fits32(n)) return command + " (" + std::to_string(n) + ")";
            }
        }
    }
    return std::string();
}

} // namespace

TEST(OutputEncoding, EveryEncodingMovesThePenAlongTheClassicPath)
{
    struct Case {
        const char* name;
        CPolylineArray drawing;
        float horz, vert;
    };
    const Case cases[] = {
        {"worked strip", MakeDrawing({{{0, 0}, {20000, 0}, {20000, 1000}, {0, 1000}, {0, 0}}}), 1.0f, 1.0f},
        {"random marker", RandomDrawing(7, 300, 40000), 1.0f, 1.0f},
        {"compensated", RandomDrawing(11, 200, 30000), 1.002004f, 0.9985f},
        // Far out, compensated: a drawing that passes 32 bits is refused before the job sends
        // any of it, and one that fits lands at the origin.
        {"far out",
         MakeDrawing({{{INT_MAX - 40000, INT_MAX}, {INT_MAX, INT_MAX - 30000}, {INT_MAX - 40000, INT_MAX - 30000}},
                      {{INT_MAX - 5, INT_MAX - 3}, {INT_MAX - 5, INT_MAX - 3}, {INT_MAX - 4, INT_MAX - 2}}}),
         1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        const PlotterSettings s = Settings(c.horz, c.vert);
        const int blocks = vellum::LayOutBlocks(c.drawing, BlockLengthUnits(s), BlockWidthUnits(s)).blocks;
        const Job classic(kEncodings[0], s, c.drawing, std::min(blocks, 12));
        const std::vector<PenStep> expected = PathOf(classic.Stream());
        ASSERT_GT(expected.size(), 3u) << c.name;
        for (const EncodingChoice& e : kEncodings) {
            const Job encoded(e, s, c.drawing, std::min(blocks, 12));
            EXPECT_EQ(encoded.result.outcome, vellum::PlotOutcome::kDone) << c.name;
            EXPECT_TRUE(PathOf(encoded.Stream()) == expected)
                << c.name << " " << EncodingChoice::Name(e.encoding) << e.peBase;
            // No command is long, so a retry or a cancel never waits on one.
            size_t longest = 0, start = 0;
            for (size_t end = encoded.Stream().find(';'); end != std::string::npos;
                 start = end + 1, end = encoded.Stream().find(';', start))
                longest = std::max(longest, end - start);
            EXPECT_LE(longest, 32u * 23u) << c.name;
            if (e.encoding != OutputEncoding::kClassic && std::string(c.name) == "random marker") {
                EXPECT_LT(encoded.Stream().size(), classic.Stream().size()) << EncodingChoice::Name(e.encoding);
            }
            if (e.peBase == 32 && e.encoding == OutputEncoding::kPolylineEncoded) {
                for (unsigned char ch : encoded.Stream()) ASSERT_LT(ch, 128u) << "a 7-bit line gets 8-bit bytes";
            }
        }
    }
}

TEST(OutputEncoding, ClassicStaysTheDefaultStream)
{
    const CPolylineArray drawing = RandomDrawing(3, 40, 20000);
    const PlotterSettings s = Settings(1.0f, 1.0f);
    FakeSerialPlotter untouched;
    vellum::NoProgress progress;
    const auto load = [&drawing](const std::string&, CPolylineArray& d) {
        d = drawing;
        return true;
    };
    vellum::PlotToDevice(s, {PlotItem{"d", 0, 0}}, untouched.plotter, progress, load, nullptr);
    EXPECT_EQ(Job(kEncodings[0], s, drawing, 1).Stream(), untouched.line->written);
    // DMPL has no encoded form: the choice leaves its stream alone.
    PlotterSettings dmpl = s;
    dmpl.plotterLanguage = 2;
    FakeSerialPlotter plain;
    vellum::PlotToDevice(dmpl, {PlotItem{"d", 0, 0}}, plain.plotter, progress, load, nullptr);
    EXPECT_EQ(Job(kEncodings[1], dmpl, drawing, 1).Stream(), plain.line->written);
}

// A cancel in the middle of an encoded block: what went out is a whole prefix of the path, and
// the plotter is back in absolute mode with the pen up before the end command.
TEST(OutputEncoding, CancelEndsInAbsoluteModeWithThePenUp)
{
    const CPolylineArray drawing = RandomDrawing(5, 60, 10000);
    const PlotterSettings s = Settings(1.0f, 1.0f);
    const std::vector<PenStep> full = PathOf(Job(kEncodings[0], s, drawing, 1).Stream());
    for (const EncodingChoice& e : kEncodings) {
        const Job cancelled(e, s, drawing, 1, 700);
        EXPECT_EQ(cancelled.result.outcome, vellum::PlotOutcome::kCancelled);
        const std::string& stream = cancelled.Stream();
        ASSERT_GT(stream.size(), 6u);
        EXPECT_EQ(stream.substr(stream.size() - 6), "PU;PG;");
        const std::vector<PenStep> path = PathOf(stream);
        ASSERT_GE(path.size(), 2u);
        // The last step is the pen lifted at the largest x sent, on the paper's edge, absolute.
        int64_t maxX = 0;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            EXPECT_TRUE(path[i] == full[i]) << EncodingChoice::Name(e.encoding) << " step " << i;
            maxX = std::max(maxX, path[i].x);
        }
        EXPECT_TRUE(path.back() == (PenStep{false, maxX, 0})) << EncodingChoice::Name(e.encoding);
    }
}

// A line that keeps holding part-way through commands: the retries resume the encoded lists
// without repeating or losing a byte.
TEST(OutputEncoding, HeldLineResumesEncodedListsWithoutLoss)
{
    const CPolylineArray drawing = RandomDrawing(9, 80, 10000);
    const PlotterSettings s = Settings(1.0f, 1.0f);
    const std::vector<PenStep> expected = PathOf(Job(kEncodings[0], s, drawing, 1).Stream());
    for (const EncodingChoice& e : kEncodings) {
        FakeSerialPlotter device;
        device.plotter.SetEncoding(e);
        device.line->room = 7;
        device.line->onWait = [](FakeLineState& l) { l.room = 7 + l.waits % 5; };
        vellum::NoProgress progress;
        const auto load = [&drawing](const std::string&, CPolylineArray& d) {
            d = drawing;
            return true;
        };
        const auto result = vellum::PlotToDevice(s, {PlotItem{"d", 0, 0}}, device.plotter, progress, load, nullptr);
        EXPECT_EQ(result.outcome, vellum::PlotOutcome::kDone);
        EXPECT_TRUE(PathOf(device.line->written) == expected) << EncodingChoice::Name(e.encoding);
    }
}

// The extended reading of other programs' plot files takes PR and PE too: a plot file in each
// encoding reads back to the same drawing.
TEST(OutputEncoding, PlotFilesInEveryEncodingReadBackToTheSameDrawing)
{
    const CPolylineArray drawing = RandomDrawing(13, 50, 8000);
    PlotterSettings s = Settings(1.0f, 1.0f);
    s.showBlock = false;
    const ScratchDir scratch;
    const std::string dir = scratch.Path().string();
    std::vector<std::vector<PointList>> read;
    for (const EncodingChoice& e : kEncodings) {
        const std::string path =
            dir + "/encoded-" + EncodingChoice::Name(e.encoding) + std::to_string(e.peBase) + ".plt";
        CPlotter plotter;
        plotter.SetEncoding(e);
        const auto load = [&drawing](const std::string&, CPolylineArray& d) {
            d = drawing;
            return true;
        };
        ASSERT_EQ(vellum::PlotToFile(s, path, {PlotItem{"d", 0, 0}}, plotter, load, nullptr).outcome,
                  vellum::PlotOutcome::kDone);
        CPolylineArray back;
        ReadContext context;
        context.reading = Reading::Extended;
        ASSERT_TRUE(ReadDrawing(path, context, back)) << path;
        read.push_back(LinesOf(back));
    }
    ASSERT_FALSE(read[0].empty());
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_TRUE(read[i] == read[0]) << EncodingChoice::Name(kEncodings[i].encoding) << kEncodings[i].peBase;
}

// A plotter reads 32-bit numbers: the encoder takes no move it cannot write in them.
TEST(PointListEncoder, TakesNoMoveBeyondThirtyTwoBits)
{
    const int64_t kPast = int64_t{INT32_MAX} + 1;
    for (const EncodingChoice& e : kEncodings) {
        if (e.encoding == OutputEncoding::kClassic) continue;
        PointListEncoder encoder(e);
        EXPECT_TRUE(encoder.Add(true, INT32_MAX, INT32_MIN));
        EXPECT_FALSE(encoder.Add(true, kPast, 0));
        EXPECT_FALSE(encoder.Add(false, 0, int64_t{INT32_MIN} - 1));
        EXPECT_FALSE(encoder.Add(true, -2 * kPast, 2 * kPast));
        // Only the move that fits went in, and it reads back as it was given.
        const std::string list = encoder.Take(false);
        const std::vector<PenStep> path = PathOf("PA;PU0,0;" + list);
        ASSERT_EQ(path.size(), 2u) << list;
        EXPECT_TRUE(path[1] == (PenStep{true, INT32_MAX, INT32_MIN})) << list;
        EXPECT_EQ(NumberPast32Bits(list), "");
    }
    EXPECT_TRUE(PointListEncoder::MoveFits(INT32_MIN, INT32_MAX));
    EXPECT_FALSE(PointListEncoder::MoveFits(kPast, 0));
    EXPECT_FALSE(PointListEncoder::MoveFits(0, int64_t{INT32_MIN} - 1));
}

// With factors of 3000000 and -5000000 the hook's points saturate at both ends of the range, and
// the compact stream once carried PU0,2147483648. Every move that long goes as an absolute
// command instead, and the pen's path stays that of the classic stream.
TEST(OutputEncoding, MovesBeyondThirtyTwoBitsGoAbsolute)
{
    CPolylineArray hook;
    ASSERT_TRUE(ReadDrawing(std::string(VELLUM_FIXTURES) + "/plot/hook.plt", ReadContext{}, hook));
    hook.Add(MakePolyline({{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MIN}}));
    PlotterSettings s;
    s.horzCompensation = 3000000.0f;
    s.vertCompensation = -5000000.0f;
    std::string classic;
    for (const EncodingChoice& e : kEncodings) {
        FakeSerialPlotter device;
        device.plotter.SetEncoding(e);
        ASSERT_TRUE(device.plotter.Open(s));
        vellum::PlotDrawing(hook, device.plotter);
        ASSERT_TRUE(device.plotter.Flush());
        const std::string& stream = device.line->written;
        if (e.encoding == OutputEncoding::kClassic) classic = stream;
        const std::string name = std::string(EncodingChoice::Name(e.encoding)) + std::to_string(e.peBase);
        EXPECT_EQ(NumberPast32Bits(stream), "") << name;
        EXPECT_TRUE(PathOf(stream) == PathOf(classic)) << name;
        EXPECT_GT(PathOf(stream).size(), 6u) << name;
        if (e.encoding == OutputEncoding::kCompact) {
            // Out of relative mode in mid-block for the absolute move, and back in after it.
            const size_t absolute = stream.find("PA;P");
            ASSERT_NE(absolute, std::string::npos) << stream;
            EXPECT_NE(stream.find("PR;", absolute), std::string::npos) << stream;
        }
    }
}
