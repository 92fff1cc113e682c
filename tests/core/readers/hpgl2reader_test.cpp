/*
 * Checks which polylines the classic HP-GL reader makes of plotter commands, given as text in
 * memory or as a file on disk. Table cases run short command strings through ReadHpgl and compare
 * the resulting points, covering pen moves, number parsing and dashes. Label tests stroke the same
 * text directly with the font and expect identical lines from the reader. File tests check the
 * return value, appending to a drawing that already holds lines, and that chunked reading matches
 * reading the whole text.
 */
#include "readers/hpgl2reader.h"
#include "readers/shx.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Many inputs have no closing PU: the end of the text finishes the open line as well. With font
// left null, labels are consumed but draw nothing.
std::vector<PointList> ReadHpgl(const std::string& text, const CSHX* font = nullptr)
{
    CPolylineArray drawing;
    CHPGL2(&drawing, ReadContext{font, 1000}).ReadText(text.c_str());
    return LinesOf(drawing);
}

struct HpglCase {
    const char* name;
    const char* text;
    std::vector<PointList> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HpglCase's namespace;
// without it a failure prints the struct's raw bytes.
void PrintTo(const HpglCase& c, std::ostream* os) { *os << c.name; }

class CHPGL2Geometry : public ::testing::TestWithParam<HpglCase> {};

TEST_P(CHPGL2Geometry, ReadsPolylines) { EXPECT_EQ(ReadHpgl(GetParam().text), GetParam().lines); }

// Coordinates count only in pairs: BlanksRunDigitsTogether leaves the single number 100200, so
// nothing is drawn. LT2 draws 300 units and skips 100, LT0 and LT1 draw and skip 100, and the last
// dash is cut at the segment's end. DiagonalDashes is 500 units long, so 100 units are (-60,-80)
// and dashes start at 0, 200 and 400. In DashCollapsingToOnePoint the segment is about 200.3 long;
// the second dash starts at 200, rounds to the end point and keeps one point.
const HpglCase kGeometryCases[] = {
    {"PenDownPairsExtendOnePolyline", "IN;PU0,0;PD1000,0,1000,500;PU;", {{{0, 0}, {1000, 0}, {1000, 500}}}},
    {"AbsolutePlottingWithPenDown", "PU100,100;PD;PA200,100,200,200;PU;", {{{100, 100}, {200, 100}, {200, 200}}}},
    {"PositionBeforePenDownIsNotPartOfLine", "PU;PD100,100,200,200;", {{{100, 100}, {200, 200}}}},
    {"AbsolutePlottingWithPenUpKeepsOnlyLastPair", "PA100,100,300,300;PD400,400;", {{{300, 300}, {400, 400}}}},
    {"PenUpWithSeveralPairsMovesToTheLast", "PU0,0,50,50;PD60,60;", {{{50, 50}, {60, 60}}}},
    {"NegativeCoordinates", "PU-100,-200;PD-100,200;", {{{-100, -200}, {-100, 200}}}},
    {"LowerCaseCommands", "pu0,0;pd10,10;", {{{0, 0}, {10, 10}}}},
    {"BlanksRunDigitsTogether", "PD 100 200;", {}},
    {"DecimalPointEndsThePairs", "PD100.5,200;", {}},
    {"TrailingSingleNumberIsDropped", "PU0,0;PD100,200,300;", {{{0, 0}, {100, 200}}}},
    {"FractionOfSecondNumberIsSkipped", "PU0,0;PD1,2.5,3,4;", {{{0, 0}, {1, 2}, {3, 4}}}},
    {"RelativePlottingIsIgnored", "PU0,0;PR100,100;PD10,0;", {{{0, 0}, {10, 0}}}},
    {"LettersInsideCommentAreCommands", "CO\"PU0,0;PD10,10\";", {{{0, 0}, {10, 10}}}},
    {"ParametersEndAtLineEnd", "PU0,0\r\nPD10,0,10,10\r\nPU\r\n", {{{0, 0}, {10, 0}, {10, 10}}}},
    {"InitialiseLiftsPenWithoutFinishingLine", "PU0,0;PD10,0;IN;PD20,0;PA30,0;", {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}}},
    {"AbsolutePlottingAfterInitialiseStartsNewLine", "PU0,0;PD10,0;IN;PA20,0,30,0;", {{{0, 0}, {10, 0}}}},
    {"CoordinatesBeyond32BitsSaturate", "PU0,0;PD99999999999,-99999999999;", {{{0, 0}, {INT_MAX, INT_MIN}}}},
    {"NoDrawingCommands", "SP1;IP0,0,100,100;SC;", {}},
    {"OnlyLetters", "QWERTYUIOPASDFGHJKLZXCVBNM", {}},
    {"EmptyText", "", {}},
    {"LongDashesLineType2",
     "LT2;PU0,0;PD1000,0;PU;",
     {{{0, 0}, {300, 0}}, {{400, 0}, {700, 0}}, {{800, 0}, {1000, 0}}}},
    {"ShortDashesLineType0",
     "LT0;PU0,0;PD1000,0;PU;",
     {{{0, 0}, {100, 0}}, {{200, 0}, {300, 0}}, {{400, 0}, {500, 0}}, {{600, 0}, {700, 0}}, {{800, 0}, {900, 0}}}},
    {"EachSegmentDashedFromItsStart", "LT0;PU0,0;PD150,0,150,150;", {{{0, 0}, {100, 0}}, {{150, 0}, {150, 100}}}},
    {"DiagonalDashes",
     "LT1;PU0,0;PD-300,-400;",
     {{{0, 0}, {-60, -80}}, {{-120, -160}, {-180, -240}}, {{-240, -320}, {-300, -400}}}},
    {"DashCollapsingToOnePoint", "LT0;PU0,0;PD200,11;", {{{0, 0}, {100, 5}}, {{200, 11}}}},
    {"EmptyLineTypeReturnsToSolid", "LT2;LT;PU0,0;PD1000,0;", {{{0, 0}, {1000, 0}}}},
    {"LineTypeFinishesTheLineWithTheOldType", "PU0,0;PD500,0;LT2;PD1000,0;", {{{0, 0}, {500, 0}}}},
    {"UnknownLineTypeDrawsSolidAndDashed", "LT7;PU0,0;PD400,0;", {{{0, 0}, {400, 0}}, {{0, 0}, {300, 0}}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CHPGL2Geometry, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CHPGL2Dashes, OverlongSegmentIsDashedOver2To24UnitsThenDrawnInOnePiece)
{
    // 16777216 / 200 gives 83886 full periods, one more dash starts at 16777200, and the undashed
    // rest is the last piece.
    const std::vector<PointList> lines = ReadHpgl("LT0;PU-2147483648,0;PD2147483647,0;");
    // 2^24 units of 100-unit dashes and 100-unit gaps, then the rest in one piece.
    ASSERT_EQ(lines.size(), 16777216u / 200 + 1 + 1);
    // The first dash is nominally 100 long, but floats just below 2^31 in size are 128 apart, so
    // its end lands on +128. The lowest int is written as -2147483647 - 1 because 2147483648 does
    // not fit an int.
    EXPECT_EQ(lines.front(), (PointList{{-2147483647 - 1, 0}, {-2147483648 + 128, 0}}));
    EXPECT_EQ(lines.back().back(), (std::pair<int, int>{2147483647, 0}));
}

class CHPGL2Labels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
        // Without strokes for A the label tests could compare one empty list with another and
        // pass.
        ASSERT_FALSE(Strokes(0, 0, "A", 0).empty());
    }

    // The label texts set no character size, so 200 has to be the height the reader uses by
    // default.
    std::vector<PointList> Strokes(float x, float y, const std::string& text, float angle)
    {
        CPolylineArray out;
        font.StrokeText(x, y, text, out, 200.0f, angle);
        return LinesOf(out);
    }

    CSHX font;
};

TEST_F(CHPGL2Labels, TerminatorFromDTEndsTheLabelAtThePenPosition)
{
    EXPECT_EQ(ReadHpgl("PU500,600;DT*;LB1234*", &font), Strokes(500, 600, "1234", 0));
}

TEST_F(CHPGL2Labels, SemicolonEndsALabel) { EXPECT_EQ(ReadHpgl("LBA;B", &font), Strokes(0, 0, "A", 0)); }

TEST_F(CHPGL2Labels, LineEndsInsideALabelAreDropped)
{
    EXPECT_EQ(ReadHpgl("LBA\r\nB\x03", &font), Strokes(0, 0, "AB", 0));
}

TEST_F(CHPGL2Labels, DirectionTurnsTheLabel)
{
    EXPECT_EQ(ReadHpgl("PU100,100;DI0,1;LBX\x03", &font), Strokes(100, 100, "X", 90.0f));
    EXPECT_EQ(ReadHpgl("PU100,100;DI-1,0;LBX\x03", &font), Strokes(100, 100, "X", 180.0f));
}

// The label's strokes come first because the open polyline is added only when PU finishes it. The
// line goes on from 100,0, so a label leaves the pen where it was.
TEST_F(CHPGL2Labels, LabelDoesNotFinishTheOpenPolyline)
{
    std::vector<PointList> expected = Strokes(100, 0, "AB", 0);
    expected.push_back({{0, 0}, {100, 0}, {200, 0}});
    EXPECT_EQ(ReadHpgl("PU0,0;PD100,0;LBAB\x03PD200,0;PU;", &font), expected);
}

TEST_F(CHPGL2Labels, WithoutFontLabelsAddNothing)
{
    EXPECT_EQ(ReadHpgl("PU0,0;PD100,0;LBAB\x03PD200,0;PU;"), (std::vector<PointList>{{{0, 0}, {100, 0}, {200, 0}}}));
}

class CHPGL2File : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = (scratch.Path() / "drawing.plt").string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    ScratchDir scratch;
    CPolylineArray drawing = MakeDrawing({{{1, 1}, {2, 2}}});
};

TEST_F(CHPGL2File, MissingOrUnnamedFileGivesFalseAndAddsNothing)
{
    EXPECT_FALSE(CHPGL2(&drawing, ReadContext{}).Read(""));
    EXPECT_FALSE(CHPGL2(&drawing, ReadContext{}).Read("/nonexistent/drawing.plt"));
    EXPECT_FALSE(CHPGL2(&drawing, ReadContext{}).Read(::testing::TempDir()));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{1, 1}, {2, 2}}}));
}

TEST_F(CHPGL2File, AppendsToWhatTheDrawingHolds)
{
    EXPECT_TRUE(CHPGL2(&drawing, ReadContext{}).Read(Write("PU0,0;PD5,5;")));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{1, 1}, {2, 2}}, {{0, 0}, {5, 5}}}));
}

TEST_F(CHPGL2File, ZeroByteEndsTheFileAndFlushesTheOpenLine)
{
    drawing.Clear();
    // The length 21 counts the zero byte; built from the bare literal, the string would end at
    // PD10,0.
    EXPECT_TRUE(CHPGL2(&drawing, ReadContext{}).Read(Write(std::string("PU0,0;PD10,0\0PD20,20;", 21))));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{0, 0}, {10, 0}}}));
}

TEST_F(CHPGL2File, FileReadInChunksGivesWhatTheWholeTextGives)
{
    // Several megabytes, so the file is read in more than one chunk: labels that run over line
    // ends, CR LF lines, a line longer than a chunk and a dashed line type carried across.
    std::string text = "IN;DT*;LT2;";
    for (int i = 0; text.size() < 3'000'000; ++i) {
        text += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i + 500) + ",700\r\n";
        if (i % 97 == 0) text += "LBLABEL\r\n" + std::to_string(i) + "\nEND*";
        // Runs at i = 0 and 5000; the second run takes the text past 3,000,000 bytes and ends the
        // loop.
        if (i % 5000 == 0) text += "LT;PD" + std::string(1'500'000, '7') + ",1;LT0;\n";
    }
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    CPolylineArray whole, chunked;
    CHPGL2(&whole, ReadContext{&font, 1000}).ReadText(text.c_str());
    ASSERT_TRUE(CHPGL2(&chunked, ReadContext{&font, 1000}).Read(Write(text)));
    ASSERT_GT(whole.GetCount(), 1000);
    ASSERT_EQ(chunked.GetCount(), whole.GetCount());
    for (int i = 0; i < whole.GetCount(); ++i) {
        ASSERT_EQ(PointsOf(chunked.Polylines()[i]), PointsOf(whole.Polylines()[i])) << "polyline " << i;
    }
}

TEST_F(CHPGL2File, EmptyFileIsReadAsEmptyDrawing)
{
    drawing.Clear();
    EXPECT_TRUE(CHPGL2(&drawing, ReadContext{}).Read(Write("")));
    EXPECT_EQ(drawing.GetCount(), 0);
}

TEST_F(CHPGL2File, BinaryBytesAreSkippedWithoutHarm)
{
    std::string bytes;
    // Yields bytes 1 to 255 and never zero, which would end the reading before the commands that
    // follow.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + 7) % 255 + 1);
    drawing.Clear();
    // The \x03 and the semicolon end a label the noise may have opened, which would otherwise
    // swallow the drawing commands.
    EXPECT_TRUE(CHPGL2(&drawing, ReadContext{}).Read(Write(bytes + "\x03;IN;PU0,0;PD3,4;")));
    ASSERT_GE(drawing.GetCount(), 1);
    // The noise may draw lines of its own, so only the last one is compared.
    EXPECT_EQ(LinesOf(drawing).back(), (PointList{{0, 0}, {3, 4}}));
}

} // namespace
