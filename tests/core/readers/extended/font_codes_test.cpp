// Text into the big font's codes in the extended readings: UTF-8 converted, GB2312 and GBK bytes
// kept as the classic reading strokes them; DXF text and HP-GL labels alike.
#include "readers/extended/dxf_extended.h"
#include "readers/extended/hpgl_extended.h"
#include "readers/extended/text_strokes.h"
#include "shipped_font.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using vellum::Reading;

namespace {

// 男装衬衫 M码 in UTF-8 and in GB2312.
const std::string kShirtUtf8 = "\xE7\x94\xB7\xE8\xA3\x85\xE8\xA1\xAC\xE8\xA1\xAB M\xE7\xA0\x81";
const std::string kShirtGb = "\xC4\xD0\xD7\xB0\xB3\xC4\xC9\xC0 M\xC2\xEB";

TEST(FontCodes, Utf8IsConvertedAndTheFontsOwnBytesAreKept)
{
    struct Case {
        const char* what;
        std::string text;
        std::string codes;
    };
    const Case cases[] = {
        {"UTF-8 Chinese", kShirtUtf8, kShirtGb},
        {"GB2312 as it is", kShirtGb, kShirtGb},
        {"GBK beyond GB2312 as it is", "\x81\x40\xC7\xB0", "\x81\x40\xC7\xB0"},
        {"ASCII", "Size: M", "Size: M"},
        {"UTF-8 the font's set lacks", "5\xE2\x82\xAC", "5?"},
        // C3 A9 is UTF-8 for an accented e and GB2312 for a Chinese character: the latter.
        {"GB2312 that also reads as UTF-8 letters", "\xC3\xA9", "\xC3\xA9"},
        {"broken UTF-8", "\xE7\x94", "\xE7\x94"},
    };
    for (const Case& c : cases) EXPECT_EQ(vellum::ToFontCodes(c.text), c.codes) << c.what;
}

class FontCodesReading : public ::testing::Test, protected ShippedFont {
protected:
    void SetUp() override { ASSERT_TRUE(LoadShippedFont()); }

    std::vector<PointList> Label(const std::string& text)
    {
        const std::string plt = "IN;PU100,100;LB" + text + "\x03";
        CPolylineArray drawing;
        vellum::CHPGL2Extended(&drawing, ReadContext{&font, 1000, Reading::Extended}).ReadText(plt.data(), plt.size());
        return LinesOf(drawing);
    }

    std::vector<PointList> DxfText(const std::string& version, const std::string& text)
    {
        const std::string path = (scratch.Path() / "t.dxf").string();
        std::ofstream(path, std::ios::binary) << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n"
                                              << version
                                              << "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n1\n20\n2\n"
                                                 "40\n5\n1\n"
                                              << text << "\n0\nENDSEC\n0\nEOF\n";
        CPolylineArray drawing;
        vellum::CDXFExtended(&drawing, ReadContext{&font, 254, Reading::Extended}).Read(path);
        return LinesOf(drawing);
    }

    ScratchDir scratch;
};

TEST_F(FontCodesReading, Utf8LabelDrawsItsChineseCharacters)
{
    EXPECT_EQ(Label(kShirtUtf8), Label(kShirtGb));
    EXPECT_EQ(Label(kShirtGb), Stroked(100, 100, kShirtGb, 200.0f));
}

TEST_F(FontCodesReading, DxfTextInUtf8OrGbkDrawsAlikeInOldAndNewFiles)
{
    const std::vector<PointList> expected = Stroked(10, 20, kShirtGb, 50.0f);
    EXPECT_EQ(DxfText("AC1009", kShirtUtf8), expected);
    EXPECT_EQ(DxfText("AC1009", kShirtGb), expected);
    EXPECT_EQ(DxfText("AC1021", kShirtUtf8), expected);
    // A newer file that still holds its code page's bytes.
    EXPECT_EQ(DxfText("AC1021", kShirtGb), expected);
}

} // namespace
