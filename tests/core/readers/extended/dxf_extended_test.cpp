/*
 * Checks CDXFExtended on small DXF files built in the tests. Line, Block and Join compose groups,
 * Dxf wraps them in sections, and the fixture's Read writes the text to a scratch file, reads it
 * back and returns the drawing, leaving the reader's result in the member read. Input that the
 * classic CDXF also understands is compared with its drawing, curves are checked against their
 * equations within a tolerance, and texts against strokes of the shipped font. Unless a test
 * passes another resolution, it is 254 dots per inch, so expected points are millimetres times
 * ten.
 */
#include "readers/dxfreader.h"
#include "readers/extended/dxf_extended.h"
#include "readers/extended/text_strokes.h"
#include "shipped_font.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using vellum::CDXFExtended;
using vellum::Reading;
using vellum::UnitRect;

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

// A DXF text from its groups, with an ENTITIES section around the entities and, when given,
// a HEADER and a BLOCKS section before it.
std::string Dxf(const Groups& entities, const Groups& blocks = {}, const Groups& header = {})
{
    std::string out;
    // Appends to out, so the order of the calls below is the order of the sections in the file.
    const auto put = [&](const Groups& groups) {
        for (const auto& [code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    };
    // An empty HEADER or BLOCKS list leaves its section out altogether. Both come before ENTITIES,
    // so units and block definitions stand ahead of the entities that depend on them.
    if (!header.empty()) {
        put({{0, "SECTION"}, {2, "HEADER"}});
        put(header);
        put({{0, "ENDSEC"}});
    }
    if (!blocks.empty()) {
        put({{0, "SECTION"}, {2, "BLOCKS"}});
        put(blocks);
        put({{0, "ENDSEC"}});
    }
    put({{0, "SECTION"}, {2, "ENTITIES"}});
    put(entities);
    put({{0, "ENDSEC"}, {0, "EOF"}});
    return out;
}

Groups Line(double x1, double y1, double x2, double y2)
{
    // std::to_string writes six decimals, 20.05 as 20.050000, which is enough for the lengths used
    // here.
    return {{0, "LINE"},
            {8, "0"},
            {10, std::to_string(x1)},
            {20, std::to_string(y1)},
            {11, std::to_string(x2)},
            {21, std::to_string(y2)}};
}

// The base point is the point of the content that lands on the insertion point: with base (5, 5),
// a line starting at (5, 5) begins exactly where the INSERT is placed.
Groups Block(const std::string& name, double baseX, double baseY, const Groups& content)
{
    Groups g = {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, std::to_string(baseX)}, {20, std::to_string(baseY)}};
    g.insert(g.end(), content.begin(), content.end());
    g.push_back({0, "ENDBLK"});
    return g;
}

Groups Join(std::initializer_list<Groups> parts)
{
    Groups all;
    for (const Groups& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class CDXFExtendedTest : public ::testing::Test {
protected:
    // Read at 25.4 dots per inch, so that a drawing unit is a millimetre.
    CPolylineArray Read(const std::string& text, const CSHX* withFont = nullptr, int resolution = 254)
    {
        // Each call gets a file of its own, d1.dxf, then d2.dxf, so a test that reads several
        // texts in a loop never meets an earlier one.
        const std::string path = (scratch.Path() / ("d" + std::to_string(++files) + ".dxf")).string();
        std::ofstream(path, std::ios::binary) << text;
        CPolylineArray drawing;
        // Kept beside the returned drawing, because an empty drawing alone does not tell a refused
        // file from one with nothing to draw.
        read = CDXFExtended(&drawing, ReadContext{withFont, resolution, Reading::Extended}).Read(path);
        return drawing;
    }

    ScratchDir scratch;
    int files = 0;
    bool read = false;
};

// At 254 dots per inch a drawing unit is a tenth of a millimetre.
constexpr double kUnitsPerMm = 10.0;

TEST_F(CDXFExtendedTest, LineInAnyGroupOrder)
{
    // The end's Y comes first and the start's X last. The classic reading wants 10, 20, 11, 21 in
    // that order; here the groups are gathered by code, whatever their order.
    const CPolylineArray d = Read(Dxf({{0, "LINE"}, {21, "20"}, {11, "110"}, {8, "0"}, {20, "20"}, {10, "10"}}));
    EXPECT_TRUE(read);
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{100, 200}, {1100, 200}}}));
}

TEST_F(CDXFExtendedTest, LineAsTheClassicReadingConvertsIt)
{
    // Millimetres to units in single precision, halves away from zero, at any resolution.
    const std::string text = Dxf(Line(10, 20, 110, 20.05));
    // 20.05 mm is 200.5 units at 254 dots per inch, right on a rounding edge, where arithmetic
    // done in another precision could land on the neighbouring unit.
    for (int resolution : {1000, 1016, 254}) {
        const std::string path = (scratch.Path() / "classic.dxf").string();
        std::ofstream(path, std::ios::binary) << text;
        CPolylineArray classic;
        CDXF(&classic, ReadContext{nullptr, resolution}).Read(path);
        EXPECT_EQ(LinesOf(Read(text, nullptr, resolution)), LinesOf(classic)) << resolution;
    }
}

// Whether every point lies within tol of a circle, and the extreme angles it reaches.
void ExpectOnCircle(const CPolyline& line, double cx, double cy, double r, double tol)
{
    // A line without points passes, as the loop then has nothing to check.
    for (const PlotPoint& p : line.Points()) EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, tol);
}

TEST_F(CDXFExtendedTest, LightweightPolylineWithBulgeAndClosedFlag)
{
    // A 10 mm square whose bottom side bulges outwards by a half circle (bulge 1 runs
    // counter-clockwise, so below the side from (0,0) to (10,0)).
    const CPolylineArray d = Read(Dxf({{0, "LWPOLYLINE"},
                                       {8, "0"},
                                       {90, "4"},
                                       {70, "1"},
                                       {10, "0"},
                                       {20, "0"},
                                       {42, "1"},
                                       {10, "10"},
                                       {20, "0"},
                                       {10, "10"},
                                       {20, "10"},
                                       {10, "0"},
                                       {20, "10"}}));
    // Group 42 belongs to the vertex given just before it and bends the side that leaves that
    // vertex. A bulge is the tangent of a quarter of the arc's angle, so 1 means 45 degrees times
    // four, a half circle.
    ASSERT_EQ(d.GetCount(), 1);
    const std::vector<PlotPoint>& pts = d.Polylines()[0].Points();
    EXPECT_EQ(pts.front(), (PlotPoint{0, 0}));
    EXPECT_EQ(pts.back(), (PlotPoint{0, 0})); // closed
    // The bulged side is 10 mm long, so the half circle has a radius of 5 mm and reaches 50 units
    // below it.
    EXPECT_NEAR(d.Bounds().minY, -5 * kUnitsPerMm, 1);
    CPolyline arc;
    // The other three sides run at y 0 or above, so points below zero can come from the bulge
    // alone.
    for (const PlotPoint& p : pts)
        if (p.y < 0) arc.AddPoint(p.x, p.y);
    // A bulge drawn with very few chords would still touch the circle at its points; the count
    // shows that it was really divided.
    EXPECT_GT(arc.GetCount(), 4);
    ExpectOnCircle(arc, 50, 0, 50, 1.0);
}

TEST_F(CDXFExtendedTest, OldPolylineWithBulgeClosedByBitOne)
{
    // Flag 129: closed (bit 1) with the linetype bit; the classic reading leaves it open.
    const Groups vertex1 = {{0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {42, "1"}};
    const Groups vertex2 = {{0, "VERTEX"}, {8, "0"}, {10, "20"}, {20, "0"}};
    const CPolylineArray d = Read(
        Dxf(Join({{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "129"}}, vertex1, vertex2, {{0, "SEQEND"}, {8, "0"}}})));
    ASSERT_EQ(d.GetCount(), 1);
    const CPolyline& line = d.Polylines()[0];
    // Closing repeats the first vertex at the end. The second vertex has no bulge, so the way back
    // is the straight chord at y 0, which is why the upper bound below is exactly 0.
    EXPECT_EQ(line.Points().front(), line.Points().back());
    const UnitRect bounds = d.Bounds();
    // Bulge 1 from (0,0) to (20,0): a half circle counter-clockwise, below the chord.
    EXPECT_NEAR(bounds.minY, -100, 1);
    EXPECT_EQ(bounds.maxY, 0);
}

TEST_F(CDXFExtendedTest, ArcsAndCirclesStayWithinATenthOfAMillimetre)
{
    const CPolylineArray d = Read(Dxf({{0, "ARC"},
                                       {8, "0"},
                                       {10, "100"},
                                       {20, "50"},
                                       {40, "80"},
                                       {50, "350"},
                                       {51, "100"},
                                       {0, "CIRCLE"},
                                       {8, "0"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "3"}}));
    ASSERT_EQ(d.GetCount(), 2);
    const CPolyline& arc = d.Polylines()[0];
    // Rounding to units adds up to half a unit's diagonal to the 0.1 mm of the chords.
    ExpectOnCircle(arc, 1000, 500, 800, 1.0 + 0.71);
    // The arc runs counter-clockwise from 350 to 100 degrees, a sweep of 110 degrees across the
    // zero direction, so its end angle is smaller than its start angle.
    const double a0 = 350 * M_PI / 180, a1 = 100 * M_PI / 180; // through 0 degrees
    // Both ends are held to the exact rounded point, without the tolerance allowed along the arc.
    EXPECT_EQ(arc.Points().front(), (PlotPoint{static_cast<int32_t>(std::lround(1000 + 800 * std::cos(a0))),
                                               static_cast<int32_t>(std::lround(500 + 800 * std::sin(a0)))}));
    EXPECT_EQ(arc.Points().back(), (PlotPoint{static_cast<int32_t>(std::lround(1000 + 800 * std::cos(a1))),
                                              static_cast<int32_t>(std::lround(500 + 800 * std::sin(a1)))}));
    // Drawn the other way, the arc would sweep 250 degrees and pass between 180 and 270, putting
    // points both left of and below the centre.
    for (const PlotPoint& p : arc.Points()) EXPECT_FALSE(p.x < 1000 && p.y < 500) << "wrong way round";
    // Chord sag stays within 0.1 mm: midpoints of the pieces are no further inside than that.
    const std::vector<PlotPoint>& pts = arc.Points();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // A chord lies deepest inside its circle at its midpoint, so checking that one point per
        // piece bounds the sag of the whole piece.
        const double mx = (pts[i].x + pts[i + 1].x) / 2.0 - 1000, my = (pts[i].y + pts[i + 1].y) / 2.0 - 500;
        EXPECT_GT(std::hypot(mx, my), 800 - 1.0 - 0.71);
    }
    const CPolyline& circle = d.Polylines()[1];
    // The ends must match to the unit, so that the circle closes without a gap.
    EXPECT_EQ(circle.Points().front(), circle.Points().back());
    ExpectOnCircle(circle, 0, 0, 30, 1.0 + 0.71);
}

TEST_F(CDXFExtendedTest, EllipseArcPointsLieOnTheEllipse)
{
    // Major axis 20 mm along (1,1), minor half as long, a half turn from parameter 0.
    const CPolylineArray d = Read(Dxf({{0, "ELLIPSE"},
                                       {8, "0"},
                                       {10, "50"},
                                       {20, "50"},
                                       {11, "14.142136"},
                                       {21, "14.142136"},
                                       {40, "0.5"},
                                       {41, "0"},
                                       {42, "3.14159265"}}));
    ASSERT_EQ(d.GetCount(), 1);
    // Cosine and sine of the 45 degrees by which the major axis is turned. The axis vector
    // (14.142136, 14.142136) is 20 mm long, so the half axes are 200 and 100 units.
    const double c = std::sqrt(0.5);
    for (const PlotPoint& p : d.Polylines()[0].Points()) {
        const double x = p.x - 500.0, y = p.y - 500.0;
        // Turns the point back into the ellipse's own axes and divides by the half axes, so that
        // every point of the ellipse satisfies u * u + v * v = 1.
        const double u = (x * c + y * c) / 200.0, v = (-x * c + y * c) / 100.0;
        EXPECT_NEAR(u * u + v * v, 1.0, 0.02);
        EXPECT_GE(v, -0.02); // the half on the minor axis's side
    }
    // Parameter 0 is the tip of the major axis: 500 + 141.42 gives 641 in both directions.
    EXPECT_EQ(d.Polylines()[0].Points().front(), (PlotPoint{641, 641}));
}

TEST_F(CDXFExtendedTest, SplineThroughControlPointsKnotsAndWeights)
{
    // A quadratic rational spline that is exactly a quarter circle of radius 50 mm.
    const std::string w = std::to_string(std::sqrt(0.5));
    // Six knots serve three control points of degree 2, and their triple values at 0 and 1 make
    // the curve start on the first point and end on the last. Each group 41 is the weight of the
    // control point before it.
    const CPolylineArray d =
        Read(Dxf({{0, "SPLINE"}, {8, "0"},   {70, "8"},  {71, "2"}, {72, "6"}, {73, "3"},  {40, "0"},
                  {40, "0"},     {40, "0"},  {40, "1"},  {40, "1"}, {40, "1"}, {10, "50"}, {20, "0"},
                  {41, "1"},     {10, "50"}, {20, "50"}, {41, w},   {10, "0"}, {20, "50"}, {41, "1"}}));
    ASSERT_EQ(d.GetCount(), 1);
    const CPolyline& line = d.Polylines()[0];
    EXPECT_EQ(line.Points().front(), (PlotPoint{500, 0}));
    EXPECT_EQ(line.Points().back(), (PlotPoint{0, 500}));
    EXPECT_GT(line.GetCount(), 4);
    // This depends on the weights: with all of them 1 the middle of the curve would be (375, 375),
    // about 530 units from the centre instead of 500.
    ExpectOnCircle(line, 0, 0, 500, 1.0 + 0.71);
}

TEST_F(CDXFExtendedTest, SplineThroughFitPointsOnly)
{
    // There are neither control points nor knots, just three fit points in groups 11 and 21, so
    // the reader has to find a curve through them itself.
    const CPolylineArray d = Read(Dxf({{0, "SPLINE"},
                                       {8, "0"},
                                       {70, "8"},
                                       {71, "3"},
                                       {74, "3"},
                                       {11, "0"},
                                       {21, "0"},
                                       {11, "10"},
                                       {21, "10"},
                                       {11, "20"},
                                       {21, "0"}}));
    ASSERT_EQ(d.GetCount(), 1);
    const std::vector<PlotPoint>& pts = d.Polylines()[0].Points();
    // Each fit point must be among the points of the line, exact to the unit; the shape of the
    // curve between them is left open.
    for (PlotPoint fit : {PlotPoint{0, 0}, PlotPoint{100, 100}, PlotPoint{200, 0}})
        EXPECT_NE(std::find(pts.begin(), pts.end(), fit), pts.end()) << fit.x << "," << fit.y;
}

// insert is the whole content of the ENTITIES section, and lines is the drawing expected from it,
// in drawing order.
struct InsertCase {
    const char* name;
    Groups insert;
    std::vector<PointList> lines;
};

// Makes a failing case print its name rather than the raw bytes of the struct.
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's Read with a test parameter, so the insert cases share the file handling of
// the other tests.
class CDXFExtendedInsert : public CDXFExtendedTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(CDXFExtendedInsert, PlacesTheBlock)
{
    // The block: a 10 mm line along X from its base point (5, 5).
    const Groups blocks = Block("B", 5, 5, Line(5, 5, 15, 5));
    EXPECT_EQ(LinesOf(Read(Dxf(GetParam().insert, blocks))), GetParam().lines);
}

const InsertCase kInserts[] = {
    {"Offset", {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "100"}, {20, "0"}}, {{{1000, 0}, {1100, 0}}}},
    {"Rotation", {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {50, "90"}}, {{{0, 0}, {0, 100}}}},
    {"Scale", {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "3"}, {42, "2"}}, {{{0, 0}, {300, 0}}}},
    {"NegativeScaleMirrors",
     {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "-1"}},
     {{{0, 0}, {-100, 0}}}},
    {"ColumnAndRowArray",
     {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {70, "2"}, {71, "2"}, {44, "20"}, {45, "30"}},
     {{{0, 0}, {100, 0}}, {{200, 0}, {300, 0}}, {{0, 300}, {100, 300}}, {{200, 300}, {300, 300}}}},
    {"ArrayTurnsWithTheInsert",
     {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {50, "90"}, {70, "2"}, {44, "20"}},
     {{{0, 0}, {0, 100}}, {{0, 200}, {0, 300}}}},
    {"UpsideDownExtrusionMirrorsX",
     {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "100"}, {20, "0"}, {210, "0"}, {220, "0"}, {230, "-1"}},
     {{{-1000, 0}, {-1100, 0}}}},
    {"UnknownBlockDrawsNothing", {{0, "INSERT"}, {8, "0"}, {2, "NONE"}, {10, "0"}, {20, "0"}}, {}},
    {"BlockNeverInsertedIsNotDrawn", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CDXFExtendedInsert, ::testing::ValuesIn(kInserts),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CDXFExtendedTest, NestedInsertsCombineTheirPlacements)
{
    // The line passes through both placements, inner first: OUT holds it turned by 90 degrees from
    // (0, 10) to (0, 20), scale 2 makes that (0, 20) to (0, 40), and the insertion at X 100 gives
    // (100, 20) to (100, 40) mm.
    const Groups inner = Block("IN", 0, 0, Line(0, 0, 10, 0));
    const Groups outer = Block("OUT", 0, 0, {{0, "INSERT"}, {8, "0"}, {2, "IN"}, {10, "0"}, {20, "10"}, {50, "90"}});
    const CPolylineArray d = Read(
        Dxf({{0, "INSERT"}, {8, "0"}, {2, "OUT"}, {10, "100"}, {20, "0"}, {41, "2"}, {42, "2"}}, Join({inner, outer})));
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{1000, 200}, {1000, 400}}}));
}

TEST_F(CDXFExtendedTest, BlockThatInsertsItselfIsRefused)
{
    // The inner INSERT would put a second copy at X 1 mm, and that copy another, without end. The
    // reference back to A adds nothing, while the block's own line is still drawn and the file
    // still counts as read.
    const Groups loop =
        Block("A", 0, 0, Join({Line(0, 0, 1, 0), {{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "1"}, {20, "0"}}}));
    const CPolylineArray d = Read(Dxf({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}}, loop));
    EXPECT_TRUE(read);
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 0}, {10, 0}}}));
}

TEST_F(CDXFExtendedTest, CircleWithUpsideDownExtrusionFollowsTheArbitraryAxisRule)
{
    // For an extrusion of (0, 0, -1) the rule gives an X axis pointing to -X and leaves Y as it
    // is, so the centre (10, 5) lands at (-10, 5) mm, which is (-100, 50) units.
    const CPolylineArray d =
        Read(Dxf({{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "5"}, {40, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}}));
    ASSERT_EQ(d.GetCount(), 1);
    ExpectOnCircle(d.Polylines()[0], -100, 50, 10, 1.0 + 0.71);
}

TEST_F(CDXFExtendedTest, HeaderUnitsScaleTheDrawing)
{
    struct {
        const char* units;
        int32_t length;
    } const cases[] = {{"1", 254}, {"4", 10}, {"5", 100}, {"0", 10}};
    // The same line of length 1 is read as an inch (25.4 mm, 254 units), a millimetre, a
    // centimetre and, with 0 for no stated unit, as a millimetre again.
    for (const auto& c : cases) {
        const CPolylineArray d = Read(Dxf(Line(0, 0, 1, 0), {}, {{9, "$INSUNITS"}, {70, c.units}}));
        EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 0}, {c.length, 0}}})) << c.units;
    }
}

TEST_F(CDXFExtendedTest, PaperSpaceIsLeftOut)
{
    // Group 67 with value 1 marks the second line as paper space; the first has no group 67 and
    // counts as model space.
    const CPolylineArray d = Read(
        Dxf(Join({Line(0, 0, 1, 0), {{0, "LINE"}, {67, "1"}, {8, "0"}, {10, "5"}, {20, "5"}, {11, "6"}, {21, "5"}}})));
    EXPECT_EQ(LinesOf(d), (std::vector<PointList>{{{0, 0}, {10, 0}}}));
}

TEST_F(CDXFExtendedTest, BinaryDxfIsNotRead)
{
    // The length 22 is given because the signature ends in a zero byte, which the constructor
    // without a length would take for the end of the string.
    const CPolylineArray d = Read(std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(40, '\0'));
    EXPECT_FALSE(read);
    EXPECT_EQ(d.GetCount(), 0);
}

TEST_F(CDXFExtendedTest, MissingFileIsNotRead)
{
    CPolylineArray d;
    EXPECT_FALSE(CDXFExtended(&d, ReadContext{}).Read((scratch.Path() / "missing.dxf").string()));
    // The path here is the scratch folder itself: it exists, but it is no file to read.
    EXPECT_FALSE(CDXFExtended(&d, ReadContext{}).Read(scratch.Path().string()));
}

// Texts, stroked with the shipped font.
class CDXFExtendedText : public CDXFExtendedTest, protected ShippedFont {
protected:
    // A failed assertion in SetUp keeps the test body from running, so no test compares texts
    // without a loaded font.
    void SetUp() override { ASSERT_TRUE(LoadShippedFont()); }
};

TEST_F(CDXFExtendedText, PlainTextAsTheClassicReadingDrawsIt)
{
    // The height of 5 mm is 196.85 units at 1000 dots per inch, so both readings must also round
    // it alike; the spaces around Hello and the 30 degree turn have to be treated the same too.
    const std::string text =
        Dxf({{0, "TEXT"}, {8, "0"}, {10, "10"}, {20, "20"}, {40, "5"}, {50, "30"}, {1, "  Hello  "}});
    const std::string path = (scratch.Path() / "classic.dxf").string();
    std::ofstream(path, std::ios::binary) << text;
    CPolylineArray classic;
    CDXF(&classic, ReadContext{&font, 1000}).Read(path);
    EXPECT_EQ(LinesOf(Read(text, &font, 1000)), LinesOf(classic));
}

// Drawings that use only what the classic reading understands read the same both ways.
TEST_F(CDXFExtendedText, ClassicFixturesReadTheSame)
{
    for (const char* name : {"drawings/piece.dxf", "drawings/extended/classic_constructs.dxf"}) {
        const std::string path = std::string(VELLUM_FIXTURES) + "/" + name;
        for (int resolution : {1000, 1016}) {
            CPolylineArray classic, extended;
            // Both reads must succeed before the comparison, since two failed ones would leave two
            // equal, empty drawings.
            ASSERT_TRUE(CDXF(&classic, ReadContext{&font, resolution}).Read(path)) << name;
            ASSERT_TRUE(CDXFExtended(&extended, ReadContext{&font, resolution, Reading::Extended}).Read(path)) << name;
            EXPECT_EQ(LinesOf(extended), LinesOf(classic)) << name << " at " << resolution;
        }
    }
}

TEST_F(CDXFExtendedText, CentredTextStandsAboutItsAlignmentPoint)
{
    const CPolylineArray d = Read(
        Dxf({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {1, "HHHH"}, {72, "1"}, {11, "100"}, {21, "50"}}),
        &font);
    // The advance is measured at height 1000, divided down to a height of 1 and multiplied by the
    // text's 100 units (10 mm). Half of it lies left of the alignment point at X 1000, which comes
    // from groups 11 and 21; the point in 10 and 20 plays no part.
    const double advance = vellum::TextAdvance(font, "HHHH", 1000.0f) / 1000.0 * 100.0;
    // The start point is placed in whole units, as a text's insertion point is.
    EXPECT_EQ(LinesOf(d), Stroked(static_cast<float>(std::lround(1000 - advance / 2)), 500, "HHHH", 100.0f));
}

TEST_F(CDXFExtendedText, RightAlignedTopTextHangsLeftAndBelow)
{
    const CPolylineArray d = Read(Dxf({{0, "TEXT"},
                                       {8, "0"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "10"},
                                       {1, "AB"},
                                       {72, "2"},
                                       {73, "3"},
                                       {11, "100"},
                                       {21, "50"}}),
                                  &font);
    // Right alignment puts the whole advance left of X 1000. Top alignment puts the baseline one
    // text height below the alignment point: 500 - 100 = 400.
    const double advance = vellum::TextAdvance(font, "AB", 1000.0f) / 1000.0 * 100.0;
    EXPECT_EQ(LinesOf(d), Stroked(static_cast<float>(std::lround(1000 - advance)), 400, "AB", 100.0f));
}

TEST_F(CDXFExtendedText, MTextDropsFormattingAndBreaksAtParagraphs)
{
    // Attachment 7: bottom left, so the last line stands on the insertion point.
    const CPolylineArray d = Read(Dxf({{0, "MTEXT"},
                                       {8, "0"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "6"},
                                       {71, "7"},
                                       {3, "{\\fArial|b1;A\\LB\\l}"},
                                       {1, "\\PC\\~D"}}),
                                  &font);
    // The text in group 3 comes before that in group 1. Font and underline codes and the braces
    // vanish, \P starts a new line and \~ becomes a space, leaving AB and C D. The baselines are
    // 100 units apart, five thirds of the height of 60.
    std::vector<PointList> expected = Stroked(0, 100, "AB", 60.0f);
    const std::vector<PointList> second = Stroked(0, 0, "C D", 60.0f);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(LinesOf(d), expected);
}

TEST_F(CDXFExtendedText, OnlyVisibleAttributesOfAnInsertAreDrawn)
{
    // The ATTDEF is a template inside the block: its X must not appear when the block is inserted.
    const Groups blocks =
        Block("T", 0, 0, {{0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}, {1, "X"}, {2, "TAG"}, {70, "0"}});
    const CPolylineArray d =
        Read(Dxf({{0, "INSERT"}, {8, "0"},  {66, "1"}, {2, "T"},      {10, "0"},   {20, "0"}, {0, "ATTRIB"}, {8, "0"},
                  {10, "1"},     {20, "2"}, {40, "5"}, {1, "Seen"},   {2, "TAG"},  {70, "0"}, {0, "ATTRIB"}, {8, "0"},
                  {10, "1"},     {20, "9"}, {40, "5"}, {1, "Hidden"}, {2, "TAG2"}, {70, "1"}, {0, "SEQEND"}, {8, "0"}},
                 blocks),
             &font);
    // Seen has flag 0 and stands at (1, 2) mm, so at (10, 20) units. Hidden has bit 1 set in its
    // group 70, which marks an attribute as invisible.
    EXPECT_EQ(LinesOf(d), Stroked(10, 20, "Seen", 50.0f));
}

} // namespace
