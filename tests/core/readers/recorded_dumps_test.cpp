// Drawings read from the fixtures, written out as vellum-plot dump writes them, against the dumps
// recorded from an earlier build (tests/fixtures/dumps): the readers and the drawing's storage
// may change how they work, never what they give.
#include "model/orientation.h"
#include "model/polyline.h"
#include "readers/drawing_loader.h"
#include "readers/shx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using vellum::Orient;
using vellum::Orientation;
using vellum::ReadDrawing;

namespace {

const std::string kFixtures = VELLUM_FIXTURES;

// One line per polyline, points as x,y separated by single spaces.
std::string Dump(const CPolylineArray& drawing)
{
    std::string text;
    for (const CPolyline& polyline : drawing.Polylines()) {
        bool first = true;
        for (const PlotPoint& p : polyline.Points()) {
            if (!first) text += ' ';
            first = false;
            text += std::to_string(p.x) + ',' + std::to_string(p.y);
        }
        text += '\n';
    }
    return text;
}

std::string Recorded(const std::string& name)
{
    std::ifstream in(kFixtures + "/dumps/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordedDumps : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT)); }
    static CSHX font;
};
CSHX RecordedDumps::font;

TEST_P(RecordedDumps, DrawingIsTheOneRecorded)
{
    const std::string path = kFixtures + "/" + GetParam();
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string plain = Recorded(name + ".dump");
    const std::string turned = Recorded(name + ".turned.dump");
    ASSERT_FALSE(plain.empty()) << name;

    CPolylineArray drawing;
    ASSERT_TRUE(ReadDrawing(path, ReadContext{&font, 1000}, drawing));
    EXPECT_EQ(Dump(drawing), plain);
    // Turned, mirrored and moved to the origin, as the plot list and the plot job take it.
    Orient(drawing, Orientation{true, true});
    EXPECT_EQ(Dump(drawing), turned);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedDumps,
                         ::testing::Values("drawings/label.plt", "drawings/piece.dxf", "drawings/strip.plt",
                                           "plot/example.plt", "plot/flatline.plt", "plot/hook.plt",
                                           "dumps/marker-small.plt", "dumps/marker-small.dxf"),
                         [](const auto& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
