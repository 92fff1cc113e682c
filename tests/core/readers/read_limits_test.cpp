// Files that ask a read for more than they may hold: refused with the reason, in bounded time and
// memory, by every reader and both readings; and files at the limits still read.
#include "readers/drawing_loader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/extended/text_strokes.h"
#include "readers/hpgl2reader.h"
#include "readers/read_limits.h"
#include "readers/shx.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <string>

namespace {

using vellum::Reading;

std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/drawings/" + name; }

struct Outcome {
    bool read = false;
    std::string reason;
    int polylines = 0;
    long long points = 0;
};

Outcome ReadFile(const std::string& path, Reading reading)
{
    Outcome outcome;
    vellum::ReadRefusal refusal;
    ReadContext context;
    context.reading = reading;
    context.refusal = &refusal;
    CPolylineArray drawing;
    outcome.read = static_cast<bool>(vellum::ReadDrawing(path, context, drawing));
    outcome.reason = vellum::RefusalText(refusal);
    outcome.polylines = drawing.GetCount();
    for (const CPolyline& line : drawing.Polylines()) outcome.points += line.GetCount();
    return outcome;
}

struct RefusedFile {
    const char* name;
    const char* reason;
};

// The four found by fuzzing the extended reading (each took gigabytes, crashed or hung before),
// an insert tree, an insert array and a nesting beyond the limit.
const RefusedFile kRefusedFiles[] = {
    {"spline-count-crash.dxf", "too large: the file asks for 5959474386 points"},
    {"spline-memory.dxf", "too large: the file asks for 390735299 points"},
    {"negative-count-crash.dxf", "too large: the file asks for 778423158 points"},
    {"spline-hang.dxf", "too large: the file asks for 2456822 points"},
    {"insert-tree.dxf", "too large: the file asks for at least 522222222221 points"},
    {"insert-array.dxf", "too large: the file asks for at least 4294705156 points"},
    {"insert-deep.dxf", "nested deeper than 16"},
    // Found by the long fuzz run: inserts of blocks that are not there, in a tree of inserts,
    // drew nothing yet took seconds.
    {"insert-timeout.dxf", "too large: the file asks for at least 8928003 points"},
};

class RefusedDxf : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedDxf, ExtendedReadingGivesTheReasonAndAnEmptyDrawing)
{
    const Outcome outcome = ReadFile(Fixture("refused/") + GetParam().name, Reading::Extended);
    EXPECT_FALSE(outcome.read);
    EXPECT_EQ(outcome.reason, GetParam().reason);
    EXPECT_EQ(outcome.polylines, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedDxf, ::testing::ValuesIn(kRefusedFiles), [](const auto& param) {
    std::string name = param.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Found by the long fuzz run: 100,000 inserted copies of high-degree splines took seconds, each
// copy flattening its spline anew. Each is flattened once now; the drawing is as it was.
TEST(ReadLimits, InsertedSplineCopiesDrawAsBefore)
{
    // The file is the fuzzer's, cut off inside its last section: read here by the reader itself.
    ReadContext context;
    context.reading = Reading::Extended;
    CPolylineArray drawing;
    EXPECT_TRUE(vellum::CDXFExtended(&drawing, context).Read(Fixture("fuzz/spline-copies.dxf")));
    long long points = 0;
    for (const CPolyline& line : drawing.Polylines()) points += line.GetCount();
    EXPECT_EQ(drawing.GetCount(), 101016);
    EXPECT_EQ(points, 113186);
}

TEST(ReadLimits, SixteenNestedBlocksStillDraw)
{
    const Outcome outcome = ReadFile(Fixture("extended/insert-sixteen.dxf"), Reading::Extended);
    EXPECT_TRUE(outcome.read) << outcome.reason;
    EXPECT_TRUE(outcome.reason.empty());
    EXPECT_EQ(outcome.polylines, 1);
}

// Count groups dxflib makes room for before it reads what they count.
TEST(ReadLimits, CountsBeyondTheFileAreRefusedBeforeDxflibTakesThem)
{
    ScratchDir dir;
    const struct {
        const char* entity;
        const char* group;
    } kCounts[] = {{"SPLINE", "72"}, {"SPLINE", "73"}, {"SPLINE", "74"}, {"LWPOLYLINE", "90"}, {"LEADER", "76"}};
    for (const auto& count : kCounts) {
        const std::string path = (dir.Path() / "count.dxf").string();
        std::ofstream(path) << "0\nSECTION\n2\nENTITIES\n0\n"
                            << count.entity << "\n"
                            << count.group << "\n2147483647\n0\nENDSEC\n0\nEOF\n";
        const Outcome outcome = ReadFile(path, Reading::Extended);
        EXPECT_FALSE(outcome.read) << count.entity << " " << count.group;
        EXPECT_EQ(outcome.reason, "too large: the file asks for 2147483647 points") << count.entity;
    }
    // The same groups in other entities count nothing: a TEXT's 72 is its alignment.
    const std::string path = (dir.Path() / "text.dxf").string();
    std::ofstream(path) << "0\nSECTION\n2\nENTITIES\n0\nTEXT\n72\n2147483647\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"
                           "0\nENDSEC\n0\nEOF\n";
    const Outcome text = ReadFile(path, Reading::Extended);
    EXPECT_TRUE(text.read) << text.reason;
    EXPECT_EQ(text.polylines, 1);
}

// A short HP-GL text that asks for millions of dashes or chords.
std::string Repeated(const std::string& head, const std::string& unit, int times)
{
    std::string text = head;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

TEST(ReadLimits, HpglDashesAndChordsBeyondTheBudgetAreRefused)
{
    // Each segment of 16 million units cuts into 40,000 long dashes.
    const std::string dashes = Repeated("IN;LT2;PU0,0;", "PD16000000,0;PD0,0;", 60);
    const std::string expected =
        vellum::RefusalText(vellum::TooLarge(vellum::PointBudget(dashes.size()).Left(), vellum::Asked::kMoreThan));
    {
        vellum::ReadRefusal refusal;
        ReadContext context;
        context.refusal = &refusal;
        CPolylineArray drawing;
        EXPECT_FALSE(CHPGL2(&drawing, context).ReadText(dashes.c_str()));
        EXPECT_EQ(vellum::RefusalText(refusal), expected);
        EXPECT_EQ(drawing.GetCount(), 0);
    }
    // 720 chords a circle, 12,000 circles.
    const std::string circles = Repeated("IN;PU0,0;PD;", "CI100000,0.5;", 12000);
    for (const std::string& text : {dashes, circles}) {
        vellum::ReadRefusal refusal;
        ReadContext context;
        context.refusal = &refusal;
        CPolylineArray drawing;
        EXPECT_FALSE(vellum::CHPGL2Extended(&drawing, context).ReadText(text.data(), text.size()));
        EXPECT_EQ(
            vellum::RefusalText(refusal),
            vellum::RefusalText(vellum::TooLarge(vellum::PointBudget(text.size()).Left(), vellum::Asked::kMoreThan)));
        EXPECT_EQ(drawing.GetCount(), 0);
    }
    // Below the budget the same commands draw.
    vellum::ReadRefusal refusal;
    ReadContext context;
    context.refusal = &refusal;
    CPolylineArray drawing;
    EXPECT_TRUE(CHPGL2(&drawing, context).ReadText(Repeated("IN;LT2;PU0,0;", "PD16000000,0;PD0,0;", 2).c_str()));
    EXPECT_GT(drawing.GetCount(), 100000);
    EXPECT_FALSE(refusal);
}

TEST(ReadLimits, BudgetGrowsWithTheFile)
{
    EXPECT_EQ(vellum::PointBudget(0).Left(), vellum::kPointsOverFile);
    EXPECT_EQ(vellum::PointBudget(1000).Left(), vellum::kPointsOverFile + 1000 * vellum::kPointsPerByte);
    vellum::PointBudget budget(0);
    budget.Spend(vellum::kPointsOverFile);
    EXPECT_THROW(budget.Spend(1), vellum::ReadRefused);
}

class TextAdvanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT)); }
    CSHX font;
};

// Measured piece by piece, a text advances to the bit as far as measured whole: also where a
// piece ends in the lead byte of a double-byte character and the next holds its trail byte.
TEST_F(TextAdvanceTest, PiecesAddUpToTheWhole)
{
    const struct {
        std::string first, second;
    } kPieces[] = {{"AB", " CD"}, {"", "X"}, {"\xb0", "\xa1 A"}, {"A\xb0", " B"}, {"\xb0\xa1", "\xb0"}, {"1.5", ""}};
    for (const auto& pieces : kPieces) {
        vellum::TextAdvancer advancer(font, 1000.0f);
        advancer.Add(pieces.first);
        advancer.Add(pieces.second);
        EXPECT_EQ(static_cast<double>(advancer.Advance()),
                  vellum::TextAdvance(font, pieces.first + pieces.second, 1000.0f))
            << pieces.first << "|" << pieces.second;
    }
}

// At a height that puts a glyph's bounds across the whole integer range the width is still a
// number (its difference overflowed in int before).
TEST_F(TextAdvanceTest, HugeHeightGivesAFiniteAdvance)
{
    const double advance = vellum::TextAdvance(font, "WW", 3.0e38f);
    EXPECT_TRUE(std::isfinite(advance));
    EXPECT_GT(advance, 0.0);
}

} // namespace
