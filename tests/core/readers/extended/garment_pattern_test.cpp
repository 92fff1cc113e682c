// Garment pattern files (AAMA and ASTM DXF) in the extended reading: how they are recognised,
// their units and sizes, and what of them is drawn. The fixtures are rectangles of known size:
//   garment_graded_inch.dxf  Front and Back in sizes S and M superimposed, inches said only by
//                            "Units: ENGLISH"; drill holes, notch lines and notch points
//   garment_metric.dxf       one Sleeve in millimetres ("Units: METRIC"), a GBK name beside it
//   garment_astm.dxf         ASTM: header text, ATTDEF and ATTRIB piece text, sizes 38 and 40,
//                            $INSUNITS millimetres while the attributes say ENGLISH
#include "readers/dxfreader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/garment_layers.h"
#include "readers/extended/garment_pattern.h"
#include "shipped_font.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using vellum::CDXFExtended;
using vellum::GarmentPattern;
using vellum::GarmentRole;
using vellum::Reading;

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

std::string Fixture(const std::string& name) { return std::string(VELLUM_FIXTURES) + "/drawings/extended/" + name; }

GarmentPattern Fed(const Groups& groups)
{
    GarmentPattern pattern;
    for (const auto& [code, value] : groups) pattern.Feed(code, value);
    pattern.Feed(0, "EOF");
    return pattern;
}

// At 254 dots per inch a drawing unit is a tenth of a millimetre; an inch is 254 units.
constexpr int kResolution = 254;

// Reads without a font, so that only the geometry is drawn.
CPolylineArray ReadExtended(const std::string& path, const std::string& size = "", const CSHX* font = nullptr)
{
    CPolylineArray drawing;
    ReadContext context{font, kResolution, Reading::Extended};
    context.garmentSize = size;
    EXPECT_TRUE(CDXFExtended(&drawing, context).Read(path)) << path;
    return drawing;
}

// The lines of the first piece of garment_graded_inch.dxf (Front, size S, 10 by 20 inches), in
// the order the block holds them: no turn or curve points, rule text or grade reference line.
const std::vector<PointList> kFrontS = {
    {{0, 0}, {2540, 0}, {2540, 5080}, {0, 5080}, {0, 0}}, // boundary
    {{2540, 1270}, {2413, 1270}},                         // notch line, half an inch
    {{0, 2540}, {50, 2540}},                              // notch point: a 5 mm tick along 0 degrees
    {{1250, 2540}, {1290, 2540}},                         // drill hole at (5, 10): a 4 mm cross
    {{1270, 2520}, {1270, 2560}},
    {{1270, 1016}, {1270, 4064}}, // grain
};

TEST(GarmentLayers, TableDrawsThePieceAndLeavesOutTheGradersConstruction)
{
    struct Case {
        const char* layer;
        GarmentRole role;
        bool drawn;
    };
    const Case cases[] = {
        {"1", GarmentRole::Boundary, true},        {"2", GarmentRole::TurnPoint, false},
        {"3", GarmentRole::CurvePoint, false},     {"4", GarmentRole::Notch, true},
        {"5", GarmentRole::GradeReference, false}, {"8", GarmentRole::Internal, true},
        {"11", GarmentRole::Cutout, true},         {"13", GarmentRole::DrillHole, true},
        {"14", GarmentRole::SewLine, true},        {"81", GarmentRole::CastleNotch, true},
        {"12", GarmentRole::Other, true},          {"0", GarmentRole::Other, true},
        {"CUT", GarmentRole::Other, true},         {"1a", GarmentRole::Other, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vellum::GarmentRoleOfLayer(c.layer), c.role) << c.layer;
        EXPECT_EQ(vellum::GarmentRoleDrawn(c.role), c.drawn) << c.layer;
    }
}

TEST(GarmentPatternScan, RecognisedByPieceTextOnNumberedLayersOrByTheHeaderText)
{
    const Groups boundaryLine = {{0, "LINE"}, {8, "1"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "0"}};
    const Groups pieceName = {{0, "TEXT"}, {8, "1"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "Piece Name: Front"}};
    const auto join = [](Groups a, const Groups& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Groups groups;
        bool recognised;
    };
    const std::vector<Case> cases = {
        {"piece name and boundary layer", join(boundaryLine, pieceName), true},
        {"ASTM header text", {{0, "TEXT"}, {8, "0"}, {1, "ASTM/D6673/10"}}, true},
        {"AAMA header comment", {{999, "ANSI/AAMA VERSION: 1.0"}}, true},
        {"numbered layers only (a plain block drawing)", boundaryLine, false},
        {"piece name on other layers", {{0, "TEXT"}, {8, "TEXT"}, {1, "Piece Name: Front"}}, false},
        {"nothing of it", {{0, "LINE"}, {8, "0"}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fed(join({{0, "SECTION"}, {2, "ENTITIES"}}, c.groups)).Recognised(), c.recognised) << c.what;
}

TEST(GarmentPatternScan, HeaderUnitsWinOverThePieceText)
{
    struct Case {
        int insunits; // -1: no $INSUNITS
        const char* units;
        double millimetres;
        const char* name;
    };
    const Case cases[] = {
        {-1, "ENGLISH", 25.4, "inch"}, {-1, "METRIC", 1.0, "mm"}, {-1, nullptr, 1.0, "mm"},
        {0, "ENGLISH", 25.4, "inch"},  {4, "ENGLISH", 1.0, "mm"}, {1, "METRIC", 25.4, "inch"},
        {5, "ENGLISH", 10.0, "cm"},
    };
    for (const Case& c : cases) {
        Groups groups = {{0, "SECTION"}, {2, "HEADER"}};
        if (c.insunits >= 0) groups.insert(groups.end(), {{9, "$INSUNITS"}, {70, std::to_string(c.insunits)}});
        groups.insert(groups.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
        groups.insert(groups.end(), {{0, "TEXT"}, {8, "1"}, {1, "Piece Name: P"}});
        if (c.units) groups.insert(groups.end(), {{0, "TEXT"}, {8, "1"}, {1, std::string("Units: ") + c.units}});
        // A line one unit long, on the boundary layer.
        groups.insert(groups.end(), {{0, "LINE"}, {8, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
        const GarmentPattern pattern = Fed(groups);
        ASSERT_TRUE(pattern.Recognised());
        const std::string what = std::to_string(c.insunits) + " " + (c.units ? c.units : "-");
        EXPECT_EQ(vellum::GarmentUnitsName(pattern), c.name) << what;

        ScratchDir scratch;
        const std::string path = (scratch.Path() / "u.dxf").string();
        std::ofstream out(path, std::ios::binary);
        for (const auto& [code, value] : groups) out << code << "\n" << value << "\n";
        out << "0\nENDSEC\n0\nEOF\n";
        out.close();
        // Without a font the texts draw nothing: the line is all there is.
        EXPECT_EQ(LinesOf(ReadExtended(path)),
                  (std::vector<PointList>{{{0, 0}, {static_cast<int>(c.millimetres * 10.0 + 0.5), 0}}}))
            << what;
    }
}

TEST(GarmentPatternScan, FixturesNameTheirPiecesSizesAndDrillHoles)
{
    struct Case {
        const char* file;
        int pieces;
        std::vector<std::string> sizes;
        const char* units;
        int drillHoles;
    };
    const Case cases[] = {
        {"garment_graded_inch.dxf", 2, {"S", "M"}, "inch", 4},
        {"garment_metric.dxf", 1, {}, "mm", 1},
        {"garment_astm.dxf", 1, {"38", "40"}, "mm", 2},
    };
    for (const Case& c : cases) {
        const GarmentPattern pattern = vellum::ScanGarmentPattern(Fixture(c.file));
        EXPECT_TRUE(pattern.Recognised()) << c.file;
        EXPECT_EQ(pattern.Pieces(), c.pieces) << c.file;
        EXPECT_EQ(pattern.Sizes(), c.sizes) << c.file;
        EXPECT_EQ(vellum::GarmentUnitsName(pattern), c.units) << c.file;
        EXPECT_EQ(pattern.DrillHoles(), c.drillHoles) << c.file;
    }
    EXPECT_FALSE(vellum::ScanGarmentPattern(Fixture("lwpolyline.dxf")).Recognised());
    EXPECT_FALSE(vellum::ScanGarmentPattern("/nonexistent/pattern.dxf").Recognised());
}

TEST(GarmentPatternReading, InchPatternAtTrueSizeWithItsMarksAndWithoutGradingPoints)
{
    const std::vector<PointList> lines = LinesOf(ReadExtended(Fixture("garment_graded_inch.dxf")));
    ASSERT_EQ(lines.size(), 4 * kFrontS.size()); // four pieces, six lines each
    EXPECT_EQ(std::vector<PointList>(lines.begin(), lines.begin() + 6), kFrontS);
    // Back, size M, 9 by 22 inches placed at 20 inches: its drill hole at (4.5, 13) + (20, 0).
    const PointList backM = {{5080, 0}, {7366, 0}, {7366, 5588}, {5080, 5588}, {5080, 0}};
    EXPECT_EQ(lines[18], backM);
    EXPECT_EQ(lines[21], (PointList{{6203, 3302}, {6243, 3302}}));
    EXPECT_EQ(lines[22], (PointList{{6223, 3282}, {6223, 3322}}));
}

TEST(GarmentPatternReading, MetricPatternAndHeaderUnitsAtTrueSize)
{
    const std::vector<PointList> sleeve = LinesOf(ReadExtended(Fixture("garment_metric.dxf")));
    ASSERT_FALSE(sleeve.empty());
    EXPECT_EQ(sleeve[0], (PointList{{0, 0}, {3000, 0}, {3000, 5000}, {0, 5000}, {0, 0}}));
    EXPECT_NE(std::find(sleeve.begin(), sleeve.end(), PointList{{1480, 2500}, {1520, 2500}}), sleeve.end());

    // ASTM, in millimetres by its header though its attributes say ENGLISH: the 200 by 80 collar,
    // its drill hole, its notch pointing back into the piece and its sew line.
    const std::vector<PointList> collar = LinesOf(ReadExtended(Fixture("garment_astm.dxf")));
    const std::vector<PointList> first = {
        {{0, 0}, {2000, 0}, {2000, 800}, {0, 800}, {0, 0}},
        {{980, 400}, {1020, 400}},
        {{1000, 380}, {1000, 420}},
        {{2000, 400}, {1950, 400}},
        {{100, 100}, {1900, 100}, {1900, 700}, {100, 700}, {100, 100}},
    };
    ASSERT_GE(collar.size(), first.size());
    EXPECT_EQ(std::vector<PointList>(collar.begin(), collar.begin() + 5), first);
}

TEST(GarmentPatternReading, SizeKeepsThePiecesOfThatSizeAndThoseNamingNone)
{
    const std::vector<PointList> all = LinesOf(ReadExtended(Fixture("garment_graded_inch.dxf")));
    const std::vector<PointList> small = LinesOf(ReadExtended(Fixture("garment_graded_inch.dxf"), "S"));
    const std::vector<PointList> medium = LinesOf(ReadExtended(Fixture("garment_graded_inch.dxf"), "M"));
    ASSERT_EQ(small.size(), 12u);
    ASSERT_EQ(medium.size(), 12u);
    // Front S, then Back S; Front M then Back M.
    EXPECT_EQ(std::vector<PointList>(small.begin(), small.begin() + 6), kFrontS);
    EXPECT_EQ(std::vector<PointList>(small.begin() + 6, small.end()),
              std::vector<PointList>(all.begin() + 12, all.begin() + 18));
    EXPECT_EQ(std::vector<PointList>(medium.begin(), medium.begin() + 6),
              std::vector<PointList>(all.begin() + 6, all.begin() + 12));

    // A size given by the inserts' attributes: only the 40 collar, placed at 300 mm.
    const std::vector<PointList> collar40 = LinesOf(ReadExtended(Fixture("garment_astm.dxf"), "40"));
    ASSERT_FALSE(collar40.empty());
    EXPECT_EQ(collar40[0], (PointList{{3000, 0}, {5100, 0}, {5100, 840}, {3000, 840}, {3000, 0}}));
    for (const PointList& line : collar40)
        for (const auto& p : line) EXPECT_GE(p.first, 3000);

    // A piece that names no size is drawn whatever the size.
    EXPECT_EQ(LinesOf(ReadExtended(Fixture("garment_metric.dxf"), "S")),
              LinesOf(ReadExtended(Fixture("garment_metric.dxf"))));
}

class GarmentPatternText : public ::testing::Test, protected ShippedFont {
protected:
    void SetUp() override { ASSERT_TRUE(LoadShippedFont()); }
};

// Whether the strokes of expected follow each other somewhere in lines.
bool Holds(const std::vector<PointList>& lines, const std::vector<PointList>& expected)
{
    return !expected.empty() &&
           std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

TEST_F(GarmentPatternText, GbkPieceNameStrokesAsTheClassicReadingStrokesIt)
{
    // 前片 at (20, 400) mm, 10 mm high, in the file's own GBK bytes.
    const std::vector<PointList> name = Stroked(200, 4000, "\xC7\xB0\xC6\xAC", 100.0f);
    EXPECT_TRUE(Holds(LinesOf(ReadExtended(Fixture("garment_metric.dxf"), "", &font)), name));
    CPolylineArray classic;
    CDXF(&classic, ReadContext{&font, kResolution}).Read(Fixture("garment_metric.dxf"));
    EXPECT_TRUE(Holds(LinesOf(classic), name));
}

TEST_F(GarmentPatternText, RuleNumbersOnTheGradingLayersAreNotDrawn)
{
    // The fixture's pieces carry "# 1" on the turn point layer; the piece text on layer 1 draws.
    const std::vector<PointList> lines = LinesOf(ReadExtended(Fixture("garment_graded_inch.dxf"), "", &font));
    EXPECT_FALSE(Holds(lines, Stroked(0, 0, "# 1", 25.0f)));
    EXPECT_TRUE(Holds(lines, Stroked(254, 254, "Piece Name: Front", 127.0f)));
}

TEST(GarmentPatternReading, OtherDrawingsWithNumberedLayersReadAsBefore)
{
    // Numbered layers and points, but no piece text: lines as the classic reading draws them, no
    // points, the grade reference layer drawn.
    ScratchDir scratch;
    const std::string path = (scratch.Path() / "plain.dxf").string();
    std::ofstream(path, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n"
                                             "0\nLINE\n8\n1\n10\n0\n20\n0\n11\n50\n21\n0\n"
                                             "0\nLINE\n8\n5\n10\n0\n20\n5\n11\n50\n21\n5\n"
                                             "0\nPOINT\n8\n13\n10\n5\n20\n5\n"
                                             "0\nPOINT\n8\n4\n10\n5\n20\n5\n50\n90\n"
                                             "0\nTEXT\n8\n1\n10\n0\n20\n0\n40\n2\n1\nSize: M\n"
                                             "0\nENDSEC\n0\nEOF\n";
    CPolylineArray classic;
    CDXF(&classic, ReadContext{nullptr, kResolution}).Read(path);
    EXPECT_EQ(LinesOf(ReadExtended(path, "S")), LinesOf(classic));
    EXPECT_EQ(LinesOf(classic).size(), 2u);
}

} // namespace
