/*
 * Feeds short HP-GL strings to the extended reader and compares the polylines it produces, in
 * order, with expected point lists. Geometry cases sit in one table and run without a font; label
 * tests load the shipped font and build their expected strokes with Stroked and TextAdvance, so
 * they follow that font's shapes. Where the classic reader understands the same input, its output
 * is the expected value instead. At the default resolution of 1000 the tables expect one plotter
 * unit to give one drawing unit, so coordinates can be read straight from the commands. Every
 * reading starts from a new reader, so pen, scale and label settings do not pass between strings.
 */
#include "readers/extended/hpgl_extended.h"
#include "readers/extended/text_strokes.h"
#include "readers/hpgl2reader.h"
#include "shipped_font.h"
#include "support/drawing_builders.h"
#include "utf8_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vellum::CHPGL2Extended;
using vellum::Reading;
using vellum::UnitRect;

namespace {

// The drawing is returned by value and the reader is a temporary, so state set by one string ends
// with the call. The font may be left out for input without labels.
CPolylineArray ReadExtended(const std::string& text, const CSHX* font = nullptr, int resolution = 1000)
{
    CPolylineArray drawing;
    // The length is passed along with the pointer, so bytes after a zero byte are still within
    // what the reader is given; the test of the zero byte depends on this.
    CHPGL2Extended(&drawing, ReadContext{font, resolution, Reading::Extended}).ReadText(text.data(), text.size());
    return drawing;
}

// The classic counterpart at the same resolution, used as the expected value. It passes a plain C
// string, so text after a zero byte would be cut off here.
CPolylineArray ReadClassic(const std::string& text, const CSHX* font = nullptr)
{
    CPolylineArray drawing;
    CHPGL2(&drawing, ReadContext{font, 1000}).ReadText(text.c_str());
    return drawing;
}

// One coordinate of an encoded polyline: sign in the lowest bit, then digits of the base, least
// significant first, the last one taken from the terminator range.
std::string PeNumber(long long value, bool sevenBit)
{
    // The magnitude moves up one bit to make room for the sign: -20 becomes 41 and 500 becomes
    // 1000. The shift is done on an unsigned value, and zero encodes as 0.
    unsigned long long v =
        value < 0 ? (static_cast<unsigned long long>(-value) << 1) | 1 : static_cast<unsigned long long>(value) << 1;
    const unsigned base = sevenBit ? 32 : 64;
    std::string out;
    // Each digit but the last gets the offset 63. With base 64, 500 gives 1000, whose low digit 40
    // is written as 103, leaving 15 for the last digit.
    while (v >= base) {
        out.push_back(static_cast<char>(63 + v % base));
        v /= base;
    }
    // The loop leaves a value below the base, so this byte lies in 191 to 254, or 95 to 126 in the
    // seven bit form. Neither range meets that of the earlier digits, 63 to 126 and 63 to 94,
    // which is how a reader knows the number has ended. The 15 left from 500 becomes 206.
    out.push_back(static_cast<char>((sevenBit ? 95 : 191) + v));
    return out;
}

// No separator is needed because each number marks its own end. The base must match the command:
// pass true only where the string has the 7 flag after PE.
std::string PePair(long long x, long long y, bool sevenBit = false)
{
    return PeNumber(x, sevenBit) + PeNumber(y, sevenBit);
}

// One row of the geometry table. The expected lines are compared in drawing order and point by
// point, so a line drawn backwards or split in two fails.
struct Case {
    const char* name;
    std::string text;
    std::vector<PointList> lines;
};

// Makes GoogleTest report the row's name; without it a failure would print the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CHPGL2ExtendedGeometry : public ::testing::TestWithParam<Case> {};

// Reads without a font, so rows here should not rely on label strokes.
TEST_P(CHPGL2ExtendedGeometry, ReadsPolylines) { EXPECT_EQ(LinesOf(ReadExtended(GetParam().text)), GetParam().lines); }

const Case kCases[] = {
    // Parameter syntax
    {"DecimalsRoundToUnits", "PU0,0;PD100.4,0,100.5,-20.5;", {{{0, 0}, {100, 0}, {101, -21}}}},
    {"BlanksSeparateNumbers", "PU 0 0;PD 100 200 , 300 -400;", {{{0, 0}, {100, 200}, {300, -400}}}},
    {"ListsGoOnAcrossLineEnds", "PU0,0;PD100,\r\n200,\n300,400;", {{{0, 0}, {100, 200}, {300, 400}}}},
    {"ListEndsAtTheNextMnemonic", "PU0,0PD10,0PA20,0PU", {{{0, 0}, {10, 0}, {20, 0}}}},
    {"SignedAndPointOnlyNumbers", "PU+10,-.5;PD+20.,-10;", {{{10, -1}, {20, -10}}}},
    {"LowerCaseMnemonics", "pu0,0;pd10,10;", {{{0, 0}, {10, 10}}}},
    {"QuotedTextOfOtherCommandsIsPassedOver", "CO\"PU0,0;PD10,10\";PU0,0;PD5,5;", {{{0, 0}, {5, 5}}}},
    {"PrinterEscapesAreSteppedOver",
     "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\r\n\x1b"
     "E\x1b%0BIN;PU0,0;PD1,1;\x1b%1A\x1b*b4WPD99\x1b%1BPD2,2;",
     {{{0, 0}, {1, 1}, {2, 2}}}},
    {"DeviceControlEscapesAreSteppedOver", "\x1b.(;\x1b.I81;;17:\x1b.N;19:PU0,0;PD1,1;", {{{0, 0}, {1, 1}}}},
    // Pen moves
    {"RelativePlotting", "PU100,100;PR;PD50,0,0,50;PA;PD0,0;", {{{100, 100}, {150, 100}, {150, 150}, {0, 0}}}},
    {"RelativePenUpMoves", "PR;PU100,100;PD10,0;PU-10,10;PD0,5;", {{{100, 100}, {110, 100}}, {{100, 110}, {100, 115}}}},
    {"DrawingStartsAtThePenAfterACircle",
     "PU0,0;CI10,90;PD20,0;",
     {{{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}}, {{0, 0}, {20, 0}}}},
    {"LineAfterPenUpWithoutCoordinatesStartsAtItsFirstPair", "PU;PD100,100,200,200;", {{{100, 100}, {200, 200}}}},
    {"InitialiseKeepsTheLineAsTheClassicReading", "PU0,0;PD10,0;IN;PD20,0;", {{{0, 0}, {10, 0}, {20, 0}}}},
    // Scaling
    {"AnisotropicScaling", "IP0,0,1000,2000;SC0,10,0,10;PU0,0;PD10,10;", {{{0, 0}, {1000, 2000}}}},
    {"IsotropicScalingCentresTheSpareRoom", "IP0,0,1000,2000;SC0,10,0,10,1;PU0,0;PD10,10;", {{{0, 500}, {1000, 1500}}}},
    {"IsotropicScalingWithLeftAndBottomShares",
     "IP0,0,1000,2000;SC0,10,0,10,1,0,100;PU0,0;PD10,10;",
     {{{0, 1000}, {1000, 2000}}}},
    {"PointFactorScaling", "IP100,100,200,200;SC0,2,0,3,2;PU0,0;PD10,10;", {{{100, 100}, {120, 130}}}},
    {"ScalingFollowsANewP1P2",
     "SC0,10,0,10;IP0,0,100,100;PU0,0;PD10,10;IP0,0,200,200;PD10,10;",
     {{{0, 0}, {100, 100}, {200, 200}}}},
    {"NewP1AloneTakesP2Along", "IP0,0,100,100;IP50,50;SC0,1,0,1;PU0,0;PD1,1;", {{{50, 50}, {150, 150}}}},
    {"RelativeP1P2FromThePage", "PS1000,2000;IR10,10,20,20;SC0,1,0,1;PU0,0;PD1,1;", {{{100, 200}, {200, 400}}}},
    {"ScalingOffAgain", "IP0,0,100,100;SC0,1,0,1;SC;PU0,0;PD1,1;", {{{0, 0}, {1, 1}}}},
    {"RelativeMovesInUserUnits", "IP0,0,100,100;SC0,10,0,10;PU0,0;PR;PD1,2;", {{{0, 0}, {10, 20}}}},
    {"RotationByQuarterTurns", "RO90;PU0,0;PD100,0,100,50;", {{{0, 0}, {0, 100}, {-50, 100}}}},
    {"RotationLaysThePageAcross", "PS1000,2000;RO90;IR0,0,100,100;SC0,1,0,1;PU0,0;PD1,1;", {{{0, 0}, {-1000, 2000}}}},
    {"InputWindowClips", "IW0,0,50,50;PU0,10;PD100,10;", {{{0, 10}, {50, 10}}}},
    // Encoded polylines
    {"EncodedPolylineRelativeFromThePen",
     "PU100,100;PE" + PePair(10, 0) + PePair(0, -20) + ";",
     {{{100, 100}, {110, 100}, {110, 80}}}},
    {"EncodedPolylinePenUpAndAbsolute",
     "PE<=" + PePair(500, 600) + PePair(-5, 5) + "<" + PePair(100, 0) + PePair(0, 7) + ";",
     {{{500, 600}, {495, 605}}, {{595, 605}, {595, 612}}}},
    {"EncodedPolylineFractionalBits",
     "PE>" + PeNumber(2, false) + "<=" + PePair(400, 400) + PePair(8, -6) + ";",
     {{{100, 100}, {102, 99}}}},
    {"EncodedPolylineSevenBitBase",
     "PE7<=" + PePair(3000, -70000, true) + PePair(-31, 33, true) + ";",
     {{{3000, -70000}, {2969, -69967}}}},
    {"EncodedPolylineConvertedToUtf8", "PU0,0;PE" + Utf8Bytes(PePair(1000, -1000)) + ";", {{{0, 0}, {1000, -1000}}}},
    {"EncodedPolylineInUserUnits",
     "IP0,0,100,100;SC0,10,0,10;PE<=" + PePair(1, 1) + PePair(2, 0) + ";",
     {{{10, 10}, {30, 10}}}},
    // Arcs and circles
    {"ArcAbsoluteWithChordAngle", "PU0,0;PD;AA0,100,90,45;", {{{0, 0}, {71, 29}, {100, 100}}}},
    {"ArcRelativeCentre", "PU100,0;PD;AR-100,0,180,90;", {{{100, 0}, {0, 100}, {-100, 0}}}},
    {"ArcWithPenUpOnlyMoves", "PU100,0;AA0,0,90;PD0,150;", {{{0, 100}, {0, 150}}}},
    {"CircleAboutThePen", "PU100,100;CI50,90;", {{{150, 100}, {100, 150}, {50, 100}, {100, 50}, {150, 100}}}},
    {"ChordByDeviation", "CT1;PU0,0;CI100,30;", {{{100, 0}, {0, 100}, {-100, 0}, {0, -100}, {100, 0}}}},
    // Outlines
    {"EdgeRectangleAbsolute",
     "PU10,10;EA30,20;PD40,10;",
     {{{10, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}}, {{10, 10}, {40, 10}}}},
    {"EdgeRectangleRelative", "PU10,10;ER20,10;", {{{10, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}}}},
    {"FilledRectanglesAsOutlines",
     "PU0,0;RA5,5;RR-5,5;",
     {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}, {{0, 0}, {-5, 0}, {-5, 5}, {0, 5}, {0, 0}}}},
    {"EdgeWedge", "PU0,0;EW100,0,90,45;", {{{0, 0}, {100, 0}, {71, 71}, {0, 100}, {0, 0}}}},
    {"FilledWedgeAsOutline", "PU0,0;WG100,90,90,90;", {{{0, 0}, {0, 100}, {-100, 0}, {0, 0}}}},
    {"PolygonsCloseAsOutlines", "PU0,0;PM0;PD10,0,10,10;PM2;FP;EP;", {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}},
    // Line types as the classic reading dashes them
    {"LongDashes", "LT2;PU0,0;PD1000,0;PU;", {{{0, 0}, {300, 0}}, {{400, 0}, {700, 0}}, {{800, 0}, {1000, 0}}}},
};

// Row names become test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CHPGL2ExtendedGeometry, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CHPGL2ExtendedCircles, DefaultChordAngleIsFiveDegrees)
{
    // Kept in a named variable because points below refers into it.
    const CPolylineArray drawing = ReadExtended("PU0,0;CI1000;");
    // Has to stop the test on failure, since the next line takes the first polyline.
    ASSERT_EQ(drawing.GetCount(), 1);
    const std::vector<PlotPoint>& points = drawing.Polylines()[0].Points();
    // 72 chords of five degrees, plus the starting point repeated to close the circle.
    EXPECT_EQ(points.size(), 360u / 5u + 1u);
    // Rounding moves each coordinate by at most 0.5, so a point can be off the true radius by
    // about 0.71; 0.75 leaves just enough room for that.
    for (const PlotPoint& p : points) EXPECT_NEAR(std::hypot(p.x, p.y), 1000.0, 0.75);
}

TEST(CHPGL2ExtendedInput, ZeroByteEndsTheText)
{
    // The length 21 is given explicitly: 13 characters, the zero byte and 7 more. Built from the
    // literal alone, the string would stop at the zero and the second PD would never reach the
    // reader.
    const std::string text("PU0,0;PD10,0;\0PD20,0;", 21);
    EXPECT_EQ(LinesOf(ReadExtended(text)), (std::vector<PointList>{{{0, 0}, {10, 0}}}));
}

TEST(CHPGL2ExtendedInput, MissingFileIsNotRead)
{
    CPolylineArray drawing;
    // Both a path that does not exist and an empty one must return false and add nothing to the
    // drawing, which the two calls share.
    EXPECT_FALSE(CHPGL2Extended(&drawing, ReadContext{}).Read("/nonexistent/file.plt"));
    EXPECT_FALSE(CHPGL2Extended(&drawing, ReadContext{}).Read(""));
    EXPECT_EQ(drawing.GetCount(), 0);
}

// Labels, stroked with the shipped font.
class CHPGL2ExtendedLabels : public ::testing::Test, protected ShippedFont {
protected:
    // A fatal failure here keeps the test body from running, so no label is stroked with a font
    // that did not load.
    void SetUp() override { ASSERT_TRUE(LoadShippedFont()); }

    // Appends b after a copy of a. The order counts, because the results are compared as
    // sequences: strokes drawn first must be passed first.
    static std::vector<PointList> Joined(std::vector<PointList> a, const std::vector<PointList>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Width of the text in drawing units at the given height, measured with the loaded font.
    // Expected pen positions are computed from it rather than written as numbers that would break
    // with a changed glyph.
    double Advance(const std::string& text, float height) const { return vellum::TextAdvance(font, text, height); }
};

TEST_F(CHPGL2ExtendedLabels, DefaultLabelIsTheClassicOne)
{
    // Three ways a label can be set up: plain, turned to run upwards by DI0,1, and ended by a star
    // after DT*.
    for (const char* text : {"PU100,200;LBAbc\x03", "DI0,1;PU100,200;LBAbc\x03", "DT*;PU5,5;LB12*"})
        EXPECT_EQ(LinesOf(ReadExtended(text, &font)), LinesOf(ReadClassic(text, &font))) << text;
}

TEST_F(CHPGL2ExtendedLabels, BareTerminatorCommandRestoresEndOfText)
{
    // After the bare DT the star is an ordinary character again and is drawn between A and B; were
    // DT* still in force, the label would end at A.
    EXPECT_EQ(LinesOf(ReadExtended("DT*;DT;PU0,0;LBA*B\x03", &font)), Stroked(0, 0, "A*B", 200.0f));
}

TEST_F(CHPGL2ExtendedLabels, SemicolonEndsTheLabelAsInTheClassicReading)
{
    // PU and PD after the semicolon must be read as commands, giving a line from (100, 0) to (200,
    // 0) and not more letters.
    EXPECT_EQ(LinesOf(ReadExtended("PU0,0;LBA;PU100,0;PD200,0;", &font)),
              Joined(Stroked(0, 0, "A", 200.0f), {{{100, 0}, {200, 0}}}));
}

TEST_F(CHPGL2ExtendedLabels, AbsoluteSizeInCentimetres)
{
    // 0.27 cm at 1000 dpi; 0.19 cm wide is the font's own proportion, so no stretch.
    const float height = static_cast<float>(0.27 / 2.54 * 1000.0);
    // The height comes to about 106.3 units, well away from the default 200, so an ignored SI
    // would show.
    EXPECT_EQ(LinesOf(ReadExtended("SI0.19,0.27;PU0,0;LBA\x03", &font)), Stroked(0, 0, "A", height));
}

TEST_F(CHPGL2ExtendedLabels, RelativeSizeInPercentOfP1P2)
{
    // 1.5 % of 10000 units high, 1.5 x 0.19/0.27 % wide.
    const std::string size = "SR" + std::to_string(1.5 * 0.19 / 0.27) + ",1.5;";
    // The width parameter is about 1.056 percent, or 105.6 units, which is to the height of 150 as
    // 0.19 is to 0.27. The glyph therefore keeps its own proportions and can be compared with
    // plain strokes.
    EXPECT_EQ(LinesOf(ReadExtended("IP0,0,10000,10000;" + size + "PU0,0;LBA\x03", &font)), Stroked(0, 0, "A", 150.0f));
}

TEST_F(CHPGL2ExtendedLabels, WidthStretchesTheGlyphs)
{
    // Both labels have the same height and differ only in width, 0.19 against 0.38 cm, so the
    // second should be exactly twice as wide before rounding.
    const CPolylineArray narrow = ReadExtended("SI0.19,0.27;PU0,0;LBW\x03", &font);
    const CPolylineArray wide = ReadExtended("SI0.38,0.27;PU0,0;LBW\x03", &font);
    const UnitRect n = narrow.Bounds();
    const UnitRect w = wide.Bounds();
    // The narrow width is already rounded to whole units and doubling it doubles that error, hence
    // the tolerance. The heights must agree exactly, since the stretch acts on the width alone.
    EXPECT_NEAR(w.maxX - w.minX, 2.0 * (n.maxX - n.minX), 2.0);
    EXPECT_EQ(w.maxY - w.minY, n.maxY - n.minY);
}

TEST_F(CHPGL2ExtendedLabels, PenStandsAfterTheLabel)
{
    // The second LB has no pen move before it, so C shows where the first label left the pen: one
    // advance of "AB" to the right.
    const float after = static_cast<float>(Advance("AB", 200.0f));
    EXPECT_EQ(LinesOf(ReadExtended("PU0,0;LBAB\x03LBC\x03", &font)),
              Joined(Stroked(0, 0, "AB", 200.0f), Stroked(after, 0, "C", 200.0f)));
}

TEST_F(CHPGL2ExtendedLabels, CarriageReturnAndLineFeedStartANewLine)
{
    // The carriage return goes back to x 100, where the label began, and not to 0. The line feed
    // goes down 400 units, twice the character height of 200.
    EXPECT_EQ(LinesOf(ReadExtended("PU100,0;LBAB\r\nC\x03", &font)),
              Joined(Stroked(100, 0, "AB", 200.0f), Stroked(100, -400, "C", 200.0f)));
}

TEST_F(CHPGL2ExtendedLabels, CarriageReturnPointOutlastsTheLabel)
{
    // Here the line end stands just before the terminator. The first label thus leaves the pen at
    // (100, -400), and B must start there although no PU follows.
    EXPECT_EQ(LinesOf(ReadExtended("PU100,0;LBA\r\n\x03LBB\x03", &font)),
              Joined(Stroked(100, 0, "A", 200.0f), Stroked(100, -400, "B", 200.0f)));
}

TEST_F(CHPGL2ExtendedLabels, OriginAtTheRightEndsTheLabelAtThePen)
{
    // With LO7 the pen marks the right end of the text, so the strokes begin one full advance to
    // the left of 1000 and the baseline stays at 0.
    const float start = static_cast<float>(1000.0 - Advance("AB", 200.0f));
    EXPECT_EQ(LinesOf(ReadExtended("PU1000,0;LO7;LBAB\x03", &font)), Stroked(start, 0, "AB", 200.0f));
}

TEST_F(CHPGL2ExtendedLabels, CentredOriginMovesHalfWayBothWays)
{
    // LO5 takes half the advance off x and half the height of 200 off y, which puts the baseline
    // at -100.
    const float start = static_cast<float>(1000.0 - Advance("AB", 200.0f) / 2.0);
    EXPECT_EQ(LinesOf(ReadExtended("PU1000,0;LO5;LBAB\x03", &font)), Stroked(start, -100, "AB", 200.0f));
}

TEST_F(CHPGL2ExtendedLabels, CharacterPlotMovesByCells)
{
    // A cell is one and a half character widths: 200 x 0.19 / 0.27 is about 140.7, so the cell is
    // about 211.1 and two cells move the pen 422.2 to the right. One line down is again 400.
    const double cell = 1.5 * 200.0 * 0.19 / 0.27;
    EXPECT_EQ(LinesOf(ReadExtended("PU0,0;CP2,-1;LBA\x03", &font)),
              Stroked(static_cast<float>(2 * cell), -400, "A", 200.0f));
}

TEST_F(CHPGL2ExtendedLabels, RelativeDirectionFollowsP1P2)
{
    // Along by the width of P1P2, across by its height: the direction (1000, 2000).
    const float angle = static_cast<float>(DirectionAngle(0.0f, 0.0f, 1000.0f, 2000.0f, true));
    // DR1,1 asks for equal percentages, but P1P2 is twice as high as it is wide, so the label runs
    // at about 63 degrees. Read as a plain direction it would run at 45.
    EXPECT_EQ(LinesOf(ReadExtended("IP0,0,1000,2000;DR1,1;PU0,0;LBA\x03", &font)), Stroked(0, 0, "A", 200.0f, angle));
}

// Files that use only what the classic reading understands read the same both ways.
TEST(CHPGL2ExtendedClassic, ClassicFixturesReadTheSame)
{
    // This test has no fixture class, so it loads the font itself; both readings must be given the
    // same one.
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    for (const char* name : {"drawings/strip.plt", "drawings/label.plt", "plot/example.plt", "plot/flatline.plt",
                             "plot/hook.plt", "drawings/extended/classic_constructs.plt"}) {
        const std::string path = std::string(VELLUM_FIXTURES) + "/" + name;
        // Binary mode hands both readers the file's own bytes, with line ends left as they are.
        std::ifstream in(path, std::ios::binary);
        // Without this check a missing fixture would give empty text, both readings would draw
        // nothing, and the comparison would pass.
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        // The two readings are compared with each other and not with stored lines, so a change
        // that affects both alike is not noticed here.
        EXPECT_EQ(LinesOf(ReadExtended(text.str(), &font)), LinesOf(ReadClassic(text.str(), &font))) << name;
    }
}

} // namespace
