// Text appended straight into a drawing, as the readers add labels: what StrokeText gives, after
// what the drawing held, which stays as it was.
#include "readers/shx.h"
#include "support/drawing_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
    const char* text;
    float height;
    float angle;
};

TEST(CSHXAppendText, AppendsWhatStrokeTextGivesAfterTheDrawing)
{
    CSHX font;
    ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT));
    const TextCase cases[] = {
        {"PIECE 12 A", 200.0f, 0.0f},
        {"\xB0\xA1\xB0\xA2 \x07x", 150.0f, 90.0f},
        {"AB", 200.0f, 33.5f},
        {"", 200.0f, 45.0f},
    };
    const std::vector<PointList> before = {{{1, 1}, {2, 2}}, {}};
    for (const TextCase& c : cases) {
        CPolylineArray alone;
        font.StrokeText(100.5f, -20.0f, c.text, alone, c.height, c.angle);
        CPolylineArray drawing = MakeDrawing(before);
        font.AppendText(100.5f, -20.0f, c.text, drawing, c.height, c.angle);
        std::vector<PointList> expected = before;
        for (const PointList& line : LinesOf(alone)) expected.push_back(line);
        EXPECT_EQ(LinesOf(drawing), expected) << c.text;
    }
}

} // namespace
