/*
 * Checks CDXF on drawings spelled out as group lists. Dxf turns a list into text, ReadDxf parses
 * that text from memory into a new CPolylineArray, and LinesOf gives the points to compare.
 * Geometry cases run under both line ends; blank, over-long and binary lines have tests of their
 * own, and TEXT entities are compared with what the same font strokes when called directly. The
 * last test reads a drawing from disk. Millimetres become plot units by the resolution: 1016 dots
 * per inch over 25.4 gives 40 units per millimetre.
 */
#include "readers/dxfreader.h"
#include "readers/shx.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Groups = std::vector<std::pair<const char*, const char*>>;

// DXF text as CAD systems write it: right-aligned group codes, one value per line.
std::string Dxf(const Groups& groups, const char* eol = "\n")
{
    // Code and value each end with eol, the last value included, so texts made here can be joined
    // and still split into whole pairs.
    std::string s;
    for (const auto& [code, value] : groups) s += std::string(code) + eol + value + eol;
    return s;
}

std::vector<PointList> ReadDxf(const std::string& text, int resolution = 1000, const CSHX* font = nullptr)
{
    // The drawing starts empty, so the lines returned are the ones this text added.
    CPolylineArray drawing;
    CDXF(&drawing, ReadContext{font, resolution}).ReadText(text.data(), text.size());
    return LinesOf(drawing);
}

// At 1016 dots per inch 10, 20 and 110 mm become 400, 800 and 4400 units, hence the line from
// (400, 800) to (4400, 800) in many tests here. The Z groups 30 and 31 leave no trace in the
// result.
const Groups kLine = {{"  0", "LINE"}, {"  8", "0"},     {" 10", "10.0"}, {" 20", "20.0"},
                      {" 30", "0.0"},  {" 11", "110.0"}, {" 21", "20.0"}, {" 31", "0.0"}};

// flag is the raw text of the polyline's group 70, padding included, because the cases turn on its
// value. Each VERTEX carries a 70 of its own, 32, which must not replace that flag: the cases with
// flag 1 still expect the polyline to close.
Groups Polyline(const char* flag, const std::vector<std::pair<const char*, const char*>>& vertices)
{
    Groups g = {{"  0", "POLYLINE"}, {"  8", "0"}, {" 66", "     1"}, {" 70", flag}};
    for (const auto& [x, y] : vertices) {
        g.insert(g.end(), {{"  0", "VERTEX"}, {"  8", "0"}, {" 10", x}, {" 20", y}, {" 30", "0.0"}, {" 70", "32"}});
    }
    g.push_back({"  0", "SEQEND"});
    return g;
}

Groups Concat(std::initializer_list<Groups> parts)
{
    Groups all;
    for (const Groups& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// lines is the whole drawing expected, in order and in units at resolution; an empty list means
// that nothing may be drawn.
struct DxfCase {
    const char* name;
    Groups groups;
    int resolution;
    std::vector<PointList> lines;
};

// Each case is read with LF and with CR LF line ends, which must give the same drawing.
void PrintTo(const DxfCase& c, std::ostream* os) { *os << c.name; }

class CDXFGeometry : public ::testing::TestWithParam<std::tuple<DxfCase, const char*>> {};

TEST_P(CDXFGeometry, ReadsPolylines)
{
    const auto& [c, eol] = GetParam();
    EXPECT_EQ(ReadDxf(Dxf(c.groups, eol), c.resolution), c.lines);
}

// Some numbers behind the cases: -0.0127 mm at 1000 dots per inch is half a unit below zero and
// becomes -1. In strict order the 11 and 21 standing before 10 and 20 are passed over, so the line
// ends at 10 mm and not at 99. A code that is no number is dropped together with its value, while
// a value that is no number still fills its place as 0, so the groups after it are read as usual.
const DxfCase kGeometryCases[] = {
    {"LineAt1016Dpi", kLine, 1016, {{{400, 800}, {4400, 800}}}},
    {"LineAt1000DpiRoundsToNearest", kLine, 1000, {{{394, 787}, {4331, 787}}}},
    {"NegativeCoordinatesRoundAwayFromZero",
     {{"0", "LINE"}, {"10", "-10"}, {"20", "-0.0127"}, {"11", "0"}, {"21", "0"}},
     1000,
     {{{-394, -1}, {0, 0}}}},
    {"LineGroupsInStrictOrder",
     {{"0", "LINE"}, {"11", "99"}, {"21", "99"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}},
     1016,
     {{{0, 0}, {400, 0}}}},
    {"ClosedPolylineRepeatsFirstPoint",
     Polyline("     1", {{"0", "0"}, {"10", "0"}, {"10", "10"}}),
     1016,
     {{{0, 0}, {400, 0}, {400, 400}, {0, 0}}}},
    {"FlagOtherThanExactlyOneLeavesItOpen",
     Polyline("   129", {{"0", "0"}, {"10", "0"}, {"10", "10"}}),
     1016,
     {{{0, 0}, {400, 0}, {400, 400}}}},
    {"ClosedPolylineEndingOnItsStartGetsNoExtraPoint",
     Polyline("1", {{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "0"}}),
     1016,
     {{{0, 0}, {400, 0}, {400, 400}, {0, 0}}}},
    {"LayerZeroValueIsNotAGroupCode",
     {{"0", "LINE"}, {"8", "0"}, {"10", "1"}, {"20", "2"}, {"11", "3"}, {"21", "4"}},
     1016,
     {{{40, 80}, {120, 160}}}},
    {"WordsMatchIgnoringCase",
     {{"0", "line"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}},
     1016,
     {{{0, 0}, {400, 0}}}},
    {"OtherEntityNamesStartNothing",
     {{"0", "LWPOLYLINE"}, {"10", "0"}, {"20", "0"}, {"0", "CIRCLE"}, {"10", "0"}, {"20", "0"}, {"40", "5"}},
     1016,
     {}},
    {"EntitiesInBlockDefinitionsAreReadOnce",
     Concat({{{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "PIECE"}},
             kLine,
             {{"0", "ENDBLK"},
              {"0", "ENDSEC"},
              {"0", "SECTION"},
              {"2", "ENTITIES"},
              {"0", "INSERT"},
              {"2", "PIECE"},
              {"10", "0"},
              {"20", "0"},
              {"0", "INSERT"},
              {"2", "PIECE"},
              {"10", "500"},
              {"20", "0"},
              {"0", "ENDSEC"}}}),
     1016,
     {{{400, 800}, {4400, 800}}}},
    {"NoEntitiesReadIsEmpty",
     {{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$INSUNITS"}, {"70", "4"}, {"0", "ENDSEC"}},
     1000,
     {}},
    {"CodeLineThatIsNotANumberIsSkippedWithItsValue",
     {{"0", "LINE"}, {"x", "10"}, {"10", "1"}, {"20", "2"}, {"11", "3"}, {"21", "4"}},
     1016,
     {{{40, 80}, {120, 160}}}},
    {"ValueThatIsNotANumberKeepsZero",
     {{"0", "LINE"}, {"10", "abc"}, {"20", "1"}, {"11", "2"}, {"21", "nope"}},
     1016,
     {{{0, 40}, {80, 0}}}},
    {"LineCutOffByEndOfFileAddsNothing", {{"0", "LINE"}, {"10", "1"}, {"20", "2"}, {"11", "3"}}, 1016, {}},
    {"PolylineCutOffBeforeSeqendAddsNothing",
     {{"0", "POLYLINE"}, {"70", "1"}, {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}, {"30", "0"}},
     1016,
     {}},
};

// Combine runs each case once per line end, with the same expected lines for both.
INSTANTIATE_TEST_SUITE_P(Cases, CDXFGeometry,
                         ::testing::Combine(::testing::ValuesIn(kGeometryCases), ::testing::Values("\n", "\r\n")),
                         [](const auto& param) {
                             // Test names must be unique and hold no control characters, so the
                             // line end is spelled out: LineAt1016Dpi_LF and LineAt1016Dpi_CRLF.
                             return std::string(std::get<0>(param.param).name) +
                                    (std::string(std::get<1>(param.param)) == "\n" ? "_LF" : "_CRLF");
                         });

// The two blank lines stand where a code and its value are due, so EOF after them still falls in
// step.
TEST(CDXFLines, BlankLineAfterEntityDoesNotRepeatIt)
{
    EXPECT_EQ(ReadDxf(Dxf(kLine) + "\n\n" + Dxf({{"0", "EOF"}}), 1016),
              (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
}

TEST(CDXFLines, LongLineIsReadInPiecesOf255Characters)
{
    // The piece after the first 255 characters is a line of its own, so it starts an entity.
    const std::string text =
        std::string(255, 'x') + "LINE\n" + Dxf({{"10", "1"}, {"20", "2"}, {"11", "3"}, {"21", "4"}});
    EXPECT_EQ(ReadDxf(text, 1016), (std::vector<PointList>{{{40, 80}, {120, 160}}}));
    // 254 characters and the line end fit in one piece: nothing starts.
    EXPECT_EQ(ReadDxf(std::string(250, 'x') + "LINE\n" + Dxf({{"10", "1"}, {"20", "2"}, {"11", "3"}, {"21", "4"}})),
              std::vector<PointList>{});
}

// The sevens follow a complete LINE, which must stay in the drawing although the reading ends in
// the 3 MiB after it.
TEST(CDXFLines, HugeLineWithoutLineEndEndsTheReading)
{
    std::string text = Dxf(kLine) + std::string(3 * 1024 * 1024, '7');
    EXPECT_EQ(ReadDxf(text, 1016), (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
}

TEST(CDXFLines, BinaryBytesAreSkippedWithoutHarm)
{
    std::string bytes;
    // 131 is odd, so i * 131 + 7 passes through all 256 byte values before it repeats; the 8192
    // bytes hold each value 32 times, zeros and line ends among them.
    for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
    // Just the last polyline is compared: it shows that the reader is back in step when the LINE
    // begins.
    EXPECT_EQ(ReadDxf(bytes + "\n" + Dxf(kLine), 1016).back(), (PointList{{400, 800}, {4400, 800}}));
}

class CDXFText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
        // A font that drew nothing would let the comparisons below hold between two empty lists.
        ASSERT_FALSE(Strokes(0, 0, "Hello", 197, 0).empty());
    }

    // Takes position and height in plot units and the angle in degrees, so a test states the
    // converted values it expects the reader to hand to the font.
    std::vector<PointList> Strokes(float x, float y, const std::string& text, float height, float angle)
    {
        CPolylineArray out;
        font.StrokeText(x, y, text, out, height, angle);
        return LinesOf(out);
    }

    std::vector<PointList> Read(const Groups& groups, int resolution = 1000)
    {
        return ReadDxf(Dxf(groups, "\r\n"), resolution, &font);
    }

    CSHX font;
};

TEST_F(CDXFText, DefaultsAreOriginFiveMillimetresUnrotated)
{
    // 5 mm at 1000 dpi: 196.85 units, rounded to 197.
    EXPECT_EQ(Read({{"0", "TEXT"}, {"1", "Hello"}, {"0", "EOF"}}), Strokes(0, 0, "Hello", 197, 0));
}

TEST_F(CDXFText, ReadsPointHeightAndRotationAmongUnusedGroups)
{
    // At 40 units per millimetre the point (10, 20) is (400, 800) and the height 2.5 is 100. The
    // spaces around Hello are dropped, and the alignment groups 72, 11 and 21 do not move the
    // text.
    const Groups text = {{"0", "TEXT"}, {"8", "0"},         {"10", "10"}, {"20", "20"}, {"30", "0"},  {"40", "2.5"},
                         {"50", "90"},  {"1", "  Hello  "}, {"72", "1"},  {"11", "99"}, {"21", "99"}, {"0", "ENDSEC"}};
    EXPECT_EQ(Read(text, 1016), Strokes(400, 800, "Hello", 100, 90));
}

TEST_F(CDXFText, LaterTextReplacesEarlierAndNextEntityIsStillRead)
{
    // The LINE both ends the TEXT and starts an entity, so the reader must not use it up as a mere
    // end mark. Height 200 is the default 5 mm at 1016 dots per inch.
    const Groups groups = Concat({{{"0", "TEXT"}, {"1", "first"}, {"1", "AB"}}, kLine});
    std::vector<PointList> expected = Strokes(0, 0, "AB", 200, 0);
    expected.push_back({{400, 800}, {4400, 800}});
    EXPECT_EQ(Read(groups, 1016), expected);
}

TEST_F(CDXFText, BlankOrMissingTextAddsNothing)
{
    EXPECT_EQ(Read({{"0", "TEXT"}, {"1", "    "}, {"10", "5"}, {"0", "EOF"}}), std::vector<PointList>{});
    EXPECT_EQ(Read({{"0", "TEXT"}, {"10", "5"}, {"0", "EOF"}}), std::vector<PointList>{});
}

TEST_F(CDXFText, HeightThatIsNotANumberKeepsTheDefault)
{
    EXPECT_EQ(Read({{"0", "TEXT"}, {"40", "tall"}, {"1", "A"}, {"0", "EOF"}}), Strokes(0, 0, "A", 197, 0));
}

TEST(CDXFFile, ReadAppendsAndFailsCleanly)
{
    const ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    const std::string path = (dir / "a.dxf").string();
    std::ofstream(path, std::ios::binary) << Dxf(kLine, "\r\n");

    // One line is there beforehand: the failed reads must leave it alone, and the good read must
    // add its line after it.
    CPolylineArray drawing = MakeDrawing({{{1, 1}, {2, 2}}});
    EXPECT_FALSE(CDXF(&drawing, ReadContext{nullptr, 1016}).Read(""));
    EXPECT_FALSE(CDXF(&drawing, ReadContext{nullptr, 1016}).Read((dir / "missing.dxf").string()));
    EXPECT_EQ(drawing.GetCount(), 1);
    EXPECT_TRUE(CDXF(&drawing, ReadContext{nullptr, 1016}).Read(path));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{1, 1}, {2, 2}}, {{400, 800}, {4400, 800}}}));
}

} // namespace
