#include "readers/shx.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using vellum::UnitRect;

namespace {

namespace fs = std::filesystem;

struct GlyphDef {
    uint16_t code;
    std::vector<unsigned char> bytes;
    std::optional<uint16_t> length = std::nullopt; // index entry overrides, to build broken fonts
    std::optional<uint32_t> offset = std::nullopt;
};

void PutU16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void PutU32(std::string& s, uint32_t v)
{
    PutU16(s, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(s, static_cast<uint16_t>(v >> 16));
}

// A big font in the layout the loader reads: signature, entry count, header words ending in the
// font's own entry code 0, the rest of that entry, the glyph index, then the definitions.
std::string BigFont(const std::vector<GlyphDef>& glyphs)
{
    std::string s("AutoCAD-86 bigfont 1.0\r\n\x1A", 25);
    s += '\0';
    PutU16(s, static_cast<uint16_t>(glyphs.size()));
    PutU16(s, static_cast<uint16_t>(glyphs.size())); // character count
    PutU16(s, 1);                                    // one escape range
    PutU16(s, 0xA1);
    PutU16(s, 0xFE);
    PutU16(s, 0); // the font's own entry: code, length, offset
    PutU16(s, 0);
    PutU32(s, 0);
    uint32_t offset = static_cast<uint32_t>(s.size() + 8 * glyphs.size());
    for (const GlyphDef& g : glyphs) {
        PutU16(s, g.code);
        PutU16(s, g.length.value_or(static_cast<uint16_t>(g.bytes.size())));
        PutU32(s, g.offset.value_or(offset));
        offset += static_cast<uint32_t>(g.bytes.size());
    }
    for (const GlyphDef& g : glyphs) s.append(g.bytes.begin(), g.bytes.end());
    return s;
}

class CSHXTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (scratch.Path() / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    bool LoadFont(const std::vector<GlyphDef>& glyphs) { return font.Load(Write("font.shx", BigFont(glyphs))); }

    ScratchDir scratch;
    CSHX font;
    CPolylineArray out;
};

// A: a tall wedge 100 font units wide; B: a vertical bar with a foot 50 units wide.
const GlyphDef kLetterA{0xA3C1, {8, 0, 0, 1, 8, 50, 100, 8, 50, static_cast<unsigned char>(-100), 2}};
const GlyphDef kLetterB{0xA3C2, {1, 8, 0, 100, 2, 1, 8, 50, 0, 2}};

std::vector<PointList> TextLines(const CSHX& font, const std::string& text, float height = 200.0f)
{
    CPolylineArray out;
    font.StrokeText(0.0f, 0.0f, text, out, height, 0.0f);
    return LinesOf(out);
}

} // namespace

TEST_F(CSHXTest, DetectKindReadsTheSignature)
{
    const struct {
        std::string bytes;
        CSHX::Kind kind;
    } cases[] = {
        {"AutoCAD-86 bigfont", CSHX::KIND_BIGFONT},
        {"AUTOCAD-86 BIGFONT 1.0\r\n", CSHX::KIND_BIGFONT},
        {"AUTOCAD-86 SHAPES", CSHX::KIND_SHAPES},
        {"AutoCAD-86 unifont 1.0", CSHX::KIND_UNIFONT},
        {"AutoCAD-86 bigfon", CSHX::KIND_NONE},
        {"AutoCAD-86 other font", CSHX::KIND_NONE},
        {"AutoCAD-86bigfont", CSHX::KIND_NONE},
        {"AutoCAD-8", CSHX::KIND_NONE},
        {"", CSHX::KIND_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSHX::DetectKind(Write("kind.shx", c.bytes)), c.kind) << c.bytes;
    }
    EXPECT_EQ(CSHX::DetectKind(Write("kind.shx", "x") + ".missing"), CSHX::KIND_NONE);
}

TEST_F(CSHXTest, ShapeAndUnicodeFontsAreRefusedAndLeaveNothingLoaded)
{
    ASSERT_TRUE(LoadFont({kLetterA}));
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetKind(), CSHX::KIND_BIGFONT);
    EXPECT_FLOAT_EQ(font.GetFontScale(), 0.007874016f);

    for (const char* sig : {"AutoCAD-86 shapes 1.0\r\n\x1A", "AutoCAD-86 unifont 1.0\r\n\x1A"}) {
        std::string bytes = BigFont({kLetterA});
        bytes.replace(0, 25, sig);
        EXPECT_FALSE(font.Load(Write("other.shx", bytes))) << sig;
        EXPECT_FALSE(font.IsLoaded());
        EXPECT_EQ(font.GetKind(), CSHX::KIND_NONE);
        EXPECT_EQ(font.GetFileName(), "");
        EXPECT_FLOAT_EQ(font.GetFontScale(), 1.0f);
        out = MakeDrawing({{{1, 1}, {2, 2}}});
        font.StrokeText(0, 0, "A", out, 100, 0);
        EXPECT_EQ(out.GetCount(), 0);
        EXPECT_FALSE(font.StrokeGlyph(0, 0, 100, 0xA3C1, out));
    }
    font.Unload(); // harmless when nothing is loaded
    EXPECT_FALSE(font.IsLoaded());
}

TEST_F(CSHXTest, GlyphOf127UnitsIsOneUnitPerFontUnitAtHeight127)
{
    ASSERT_TRUE(LoadFont({{0xB0A1, {1, 8, 127, 0, 2}}}));
    ASSERT_TRUE(font.StrokeGlyph(10.0f, 20.0f, 127.0f, 0xB0A1, out));
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{10, 20}, {137, 20}}}));
}

TEST_F(CSHXTest, VectorsAreDrawnInEightDirections)
{
    // Each glyph moves pen-up to (40, 40), then draws one vector of length 4.
    const struct {
        int direction;
        int dx, dy;
    } cases[] = {
        {0, 4, 0},  {1, 4, 4},   {2, 4, 4},    {3, 4, 4},    {4, 0, 4},   {5, -4, 4},  {6, -4, 4},  {7, -4, 4},
        {8, -4, 0}, {9, -4, -4}, {10, -4, -4}, {11, -4, -4}, {12, 0, -4}, {13, 4, -4}, {14, 4, -4}, {15, 4, -4},
    };
    std::vector<GlyphDef> glyphs;
    for (const auto& c : cases) {
        glyphs.push_back({static_cast<uint16_t>(0xB0A1 + c.direction),
                          {8, 40, 40, 1, static_cast<unsigned char>(0x40 | c.direction), 2}});
    }
    ASSERT_TRUE(LoadFont(glyphs));
    for (const auto& c : cases) {
        ASSERT_TRUE(font.StrokeGlyph(0, 0, 127, static_cast<uint16_t>(0xB0A1 + c.direction), out));
        ASSERT_EQ(out.GetCount(), 1) << c.direction;
        const PointList pts = PointsOf(out.Polylines()[0]);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[1].first - pts[0].first, c.dx) << c.direction;
        EXPECT_EQ(pts[1].second - pts[0].second, c.dy) << c.direction;
        EXPECT_EQ(pts[0].second, 40);
    }
}

TEST_F(CSHXTest, PassedOverCodesSkipTheirArgumentsOnly)
{
    // 3, 4 and 7 take one byte, 10 takes two, 11 to 13 take none (their bytes become codes),
    // 0, 5, 6, 14 and 15 take none; only the vectors 0x40 and 0x44 may draw here.
    ASSERT_TRUE(LoadFont(
        {{0xB0A1, {1, 3, 0x44, 4, 0x44, 7, 0x44, 10, 0x44, 0x44, 0, 5, 6, 14, 15, 0x40, 11, 0x44, 12, 13, 2}}}));
    ASSERT_TRUE(font.StrokeGlyph(0, 0, 127, 0xB0A1, out));
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{0, 0}, {4, 0}, {4, 4}}}));
}

TEST_F(CSHXTest, MultipleDisplacementsEndAtTheZeroPair)
{
    // The 9 run and its closing pair lie past the definition's length of 2 and are still read;
    // the 0x44 after the closing pair is beyond the length and is not.
    ASSERT_TRUE(LoadFont({{0xB0A1, {1, 9, 10, 0, 0, 10, 0, 0, 0x44}, 2}}));
    ASSERT_TRUE(font.StrokeGlyph(0, 0, 127, 0xB0A1, out));
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{0, 0}, {10, 0}, {10, 10}}}));
}

TEST_F(CSHXTest, StrokesAreCutTowardsZeroAndLeftEdgeStandsAtX)
{
    // At height 100 one font unit is 0.787: 50 units give 39.37, cut to 39; -50 gives -39.
    ASSERT_TRUE(LoadFont({{0xB0A1, {8, 30, 0, 1, 8, 50, 50, 8, 50, static_cast<unsigned char>(-100), 2}}}));
    ASSERT_TRUE(font.StrokeGlyph(1000.9f, 500.9f, 100.0f, 0xB0A1, out));
    // Font x 30 -> 23 is the left edge, moved by 1000.9 - 23 cut to 977; y 500.9 cuts to 500.
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{1000, 500}, {1039, 539}, {1079, 461}}}));
}

TEST_F(CSHXTest, StrokeGlyphOfMissingCodeAnswersFalse)
{
    ASSERT_TRUE(LoadFont({kLetterA, {0x4141, {1, 8, 10, 10, 2}}}));
    EXPECT_FALSE(font.StrokeGlyph(0, 0, 127, 0xA3C2, out));
    EXPECT_FALSE(font.StrokeGlyph(0, 0, 127, 0x4141, out)); // codes below 0xA1A1 are not indexed
    EXPECT_TRUE(font.StrokeGlyph(0, 0, 127, 0xA3C1, out));
}

TEST_F(CSHXTest, LaterEntryForTheSameCodeWins)
{
    ASSERT_TRUE(LoadFont({{0xB0A1, {1, 8, 10, 0, 2}}, {0xB0A1, {1, 8, 0, 10, 2}}}));
    ASSERT_TRUE(font.StrokeGlyph(0, 0, 127, 0xB0A1, out));
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{0, 0}, {0, 10}}}));
}

TEST_F(CSHXTest, BlankAndGlyphGapSpaceTheLetters)
{
    ASSERT_TRUE(LoadFont({kLetterA, kLetterB}));
    const std::vector<PointList> lines = TextLines(font, "A B");
    ASSERT_EQ(lines.size(), 3u);
    // A is 100 font units wide: 157 at height 200. B starts 25 + 140 further on.
    EXPECT_EQ(lines[0].back().first, 157);
    EXPECT_EQ(lines[1].front().first, 157 + 165);
    EXPECT_EQ(lines[2].front().first, 157 + 165);
}

TEST_F(CSHXTest, BytesWithoutCodeTakeABlankAndMissingGlyphsTakeNothing)
{
    ASSERT_TRUE(LoadFont({kLetterA, kLetterB}));
    const std::vector<PointList> blank = TextLines(font, "A B");
    const std::vector<PointList> tight = TextLines(font, "AB");
    for (const char* text : {"A\x07"
                             "B",
                             "A\x7F"
                             "B",
                             "A\x80"
                             "B",
                             "A\xA0"
                             "B",
                             "A\xA1\xA1"
                             "B"})
        EXPECT_EQ(TextLines(font, text), blank) << text;
    // 0xB0A1 and the full-width question mark have no glyph here.
    for (const char* text : {"A\xB0\xA1"
                             "B",
                             "A?B"})
        EXPECT_EQ(TextLines(font, text), tight) << text;
}

TEST_F(CSHXTest, AsciiIsDrawnWithFullWidthCodes)
{
    const std::pair<char, uint16_t> cases[] = {{'"', 0xA1B0}, {'$', 0xA1E7}, {'\'', 0xA1AE}, {'.', 0xA1A3},
                                               {'`', 0xA3AE}, {'~', 0xA1D7}, {'1', 0xA3B1},  {'z', 0xA3FA},
                                               {'!', 0xA3A1}, {'}', 0xA3FD}};
    std::vector<GlyphDef> glyphs;
    for (size_t i = 0; i < std::size(cases); ++i)
        glyphs.push_back({cases[i].second, {1, 8, static_cast<unsigned char>(i + 1), 0, 2}});
    ASSERT_TRUE(LoadFont(glyphs));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<PointList> lines = TextLines(font, std::string(1, cases[i].first), 127.0f);
        EXPECT_EQ(lines, (std::vector<PointList>{{{0, 0}, {static_cast<int>(i) + 1, 0}}})) << cases[i].first;
    }
}

TEST_F(CSHXTest, DanglingLeadByteLooksUpItselfFollowedByZero)
{
    ASSERT_TRUE(LoadFont({kLetterA, {0xC100, {1, 8, 0, 10, 2}}}));
    const std::vector<PointList> lines = TextLines(font, "A\xC1", 127.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (PointList{{115, 0}, {115, 10}})); // after A's 100 and a gap of 15.875
    ASSERT_TRUE(LoadFont({kLetterA}));
    EXPECT_EQ(TextLines(font, "A\xC1"), TextLines(font, "A"));
}

TEST_F(CSHXTest, TextTurnsAboutItsStartPointAboveTheAngleThreshold)
{
    ASSERT_TRUE(LoadFont({{0xB0A1, {1, 8, 127, 0, 2}}}));
    font.StrokeText(100.7f, 50.0f, "\xB0\xA1", out, 127.0f, 90.0f);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{100, 50}, {100, 177}}}));
    font.StrokeText(100.7f, 50.0f, "\xB0\xA1", out, 127.0f, 0.0000005f);
    EXPECT_EQ(LinesOf(out), (std::vector<PointList>{{{100, 50}, {227, 50}}}));
    font.StrokeText(100.7f, 50.0f, "", out, 127.0f, 90.0f);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST_F(CSHXTest, BrokenHeadersAreRefused)
{
    const std::string good = BigFont({kLetterA});
    std::string noZero = good;
    for (char& c : noZero)
        if (c == '\0') c = 'x';
    const std::string cases[] = {
        noZero,             // no zero byte ends the signature
        good.substr(0, 27), // the entry count is cut in half
        good.substr(0, 34), // no zero header word before the end
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(font.Load(Write("broken.shx", bytes))) << bytes.size();
        EXPECT_FALSE(font.IsLoaded());
    }
}

TEST_F(CSHXTest, ShortIndexKeepsTheEntriesReadBeforeTheEnd)
{
    std::string bytes = BigFont({kLetterA, kLetterB});
    bytes[26] = '\xFF'; // the entry count claims 65535 entries
    bytes[27] = '\xFF';
    ASSERT_TRUE(font.Load(Write("short.shx", bytes)));
    // The definitions are read as further entries; A and B are still in the index.
    EXPECT_TRUE(font.StrokeGlyph(0, 0, 127, 0xA3C1, out));
    EXPECT_TRUE(font.StrokeGlyph(0, 0, 127, 0xA3C2, out));
    // Cut inside B's entry: only A, here an empty glyph at offset 0, remains.
    ASSERT_TRUE(font.Load(Write("short.shx", BigFont({{0xA3C1, {}, 0, 0}, kLetterB}).substr(0, 56))));
    EXPECT_TRUE(font.StrokeGlyph(0, 0, 127, 0xA3C1, out));
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_FALSE(font.StrokeGlyph(0, 0, 127, 0xA3C2, out));
}

TEST_F(CSHXTest, DefinitionsBeyondTheFileCountAsMissing)
{
    // Past the end: the offset, the length from the file's start, and the last definition by one.
    ASSERT_TRUE(LoadFont({{0xB0A2, {1, 8, 10, 0, 2}, std::nullopt, 0xFFFFFFF0u},
                          {0xB0A3, {1, 8, 10, 0, 2}, 0xFFFF, 0},
                          {0xB0A1, {1, 8, 10, 0, 2}, 6}}));
    for (uint16_t code : {0xB0A1, 0xB0A2, 0xB0A3}) {
        out = MakeDrawing({{{1, 1}, {2, 2}}});
        EXPECT_FALSE(font.StrokeGlyph(0, 0, 127, code, out)) << std::hex << code;
        EXPECT_EQ(out.GetCount(), 0);
    }
}

TEST_F(CSHXTest, ArgumentsRunningToTheEndOfTheFileStopThere)
{
    // The last glyph of the file: a 9 run without its closing pair, and an 8 missing its dy.
    for (const std::vector<unsigned char>& def :
         {std::vector<unsigned char>{1, 9, 10, 0, 0, 10, 5}, std::vector<unsigned char>{1, 8, 10, 0, 8, 7}}) {
        ASSERT_TRUE(LoadFont({kLetterA, {0xB0A1, def}}));
        ASSERT_TRUE(font.StrokeGlyph(0, 0, 127, 0xB0A1, out));
        EXPECT_EQ(LinesOf(out).at(0).at(1), (std::pair<int, int>{10, 0}));
    }
}

TEST(CSHXShippedFont, LatinAndHanziHaveStrokesInTheirBox)
{
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    for (uint16_t code : {uint16_t{0xA3C1}, uint16_t{0xD6D0}}) { // A and the hanzi for "middle"
        CPolylineArray out;
        ASSERT_TRUE(font.StrokeGlyph(1000, 2000, 127, code, out)) << std::hex << code;
        EXPECT_GE(out.GetCount(), code == 0xA3C1 ? 3 : 4);
        const UnitRect b = out.Bounds();
        EXPECT_EQ(b.minX, 1000);
        EXPECT_GT(b.maxX - b.minX, 40);
        EXPECT_LE(b.maxX, 1000 + 127);
        EXPECT_GE(b.minY, 2000);
        EXPECT_LE(b.maxY, 2000 + 127);
        EXPECT_GT(b.maxY - b.minY, 60);
    }
}

TEST(CSHXShippedFont, CarriesEveryHanziAndEveryPrintableAscii)
{
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    CPolylineArray out;
    int hanzi = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA) continue; // the empty end of row 0xD7
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            EXPECT_TRUE(font.StrokeGlyph(0, 0, 127, code, out) && out.GetCount() > 0) << std::hex << code;
            ++hanzi;
        }
    }
    EXPECT_EQ(hanzi, 6763);
    for (char c = '!'; c <= '~'; ++c) {
        font.StrokeText(0, 0, std::string(1, c), out, 127, 0);
        EXPECT_GT(out.GetCount(), 0) << c;
    }
}
