// Drawing files and fonts that are mapped and then cut short by someone else while they are read.
#include "readers/file_buffer.h"
#include "readers/hpgl2reader.h"
#include "readers/shx.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A marker-like plot of about size bytes: pieces, dashed lines and labels.
std::string Plot(size_t size)
{
    std::string text = "IN;DT*;";
    for (int i = 0; text.size() < size; ++i) {
        text += i % 50 == 0 ? "LT2;" : "LT;";
        text += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i + 500) + ",700," + std::to_string(i) + ",1400;\n";
        if (i % 7 == 0) text += "DI0,1;LBPIECE " + std::to_string(i) + "*";
    }
    return text;
}

class MappedFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(font.Load(VELLUM_SHIPPED_FONT)); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (scratch.Path() / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::vector<PointList> ReadText(const std::string& text) const
    {
        CPolylineArray drawing;
        CHPGL2(&drawing, ReadContext{&font, 1000}).ReadText(text.c_str());
        return LinesOf(drawing);
    }

    ScratchDir scratch;
    CSHX font;
};

TEST_F(MappedFiles, PlotCutBeforeItIsScannedReadsAsWhatWasLeft)
{
    const std::string text = Plot(2'000'000);
    for (const size_t cut : {size_t{0}, size_t{70'001}, size_t{1'000'000}}) {
        const std::string path = Write("cut.plt", text);
        vellum::FileBuffer file;
        ASSERT_TRUE(file.Read(path));
        ASSERT_TRUE(file.Mapped());
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        CPolylineArray drawing;
        CHPGL2(&drawing, ReadContext{&font, 1000}).ReadText(file.Data());
        EXPECT_EQ(LinesOf(drawing), ReadText(text.substr(0, cut))) << "cut at " << cut;
    }
}

// The file is cut while the reader goes through it, wherever it happens to be: the reader sees
// the file up to some point at or past the cut, so its drawing lies between that of the part
// kept and that of the whole file, and all its polylines but the last are those of the whole.
TEST_F(MappedFiles, PlotCutWhileItIsReadGivesADrawingOfAPartOfIt)
{
    const std::string text = Plot(8'000'000);
    const std::vector<PointList> whole = ReadText(text);
    for (const size_t cut : {size_t{100'000}, size_t{4'000'000}}) {
        const size_t kept = ReadText(text.substr(0, cut)).size();
        const std::string path = Write("cut.plt", text);
        CPolylineArray drawing;
        bool read = false;
        std::thread reader([&] { read = CHPGL2(&drawing, ReadContext{&font, 1000}).Read(path); });
        // Cut down in steps, so that the cut meets the reader wherever it is.
        for (size_t size = text.size(); size > cut;) {
            size = size > cut + 65536 ? size - 65536 : cut;
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        }
        reader.join();
        EXPECT_TRUE(read);
        const std::vector<PointList> got = LinesOf(drawing);
        EXPECT_GE(got.size(), kept) << "cut at " << cut;
        ASSERT_LE(got.size(), whole.size()) << "cut at " << cut;
        for (size_t i = 0; i + 1 < got.size(); ++i) ASSERT_EQ(got[i], whole[i]) << "polyline " << i;
    }
}

// Glyphs stroked from a font file cut while it is loaded: those whose definitions were cut off
// stroke nothing, the others stroke as before, and the program goes on.
TEST_F(MappedFiles, FontCutWhileLoadedStrokesWhatIsLeft)
{
    const std::string path = (scratch.Path() / "font.shx").string();
    fs::copy_file(VELLUM_SHIPPED_FONT, path);
    const auto size = fs::file_size(path);
    CSHX cutFont;
    ASSERT_TRUE(cutFont.Load(path));

    // Full-width Latin letters and digits and a spread of hanzi, each with a glyph.
    std::vector<uint16_t> codes;
    std::vector<std::vector<PointList>> before;
    CPolylineArray out;
    for (unsigned c = 0xA3B0; c <= 0xF7FE; c += c < 0xA3FF ? 1 : 97) {
        if ((c & 0xFF) < 0xA1 || (c & 0xFF) > 0xFE) continue;
        if (!cutFont.StrokeGlyph(0.0f, 0.0f, 200.0f, static_cast<uint16_t>(c), out)) continue;
        codes.push_back(static_cast<uint16_t>(c));
        before.push_back(LinesOf(out));
    }
    ASSERT_GT(codes.size(), 100u);

    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
    size_t same = 0, lost = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        cutFont.StrokeGlyph(0.0f, 0.0f, 200.0f, codes[i], out);
        const std::vector<PointList> after = LinesOf(out);
        if (after == before[i])
            ++same;
        else if (after.empty() && !before[i].empty())
            ++lost;
    }
    EXPECT_GT(same, 0u);
    EXPECT_GT(lost, 0u);

    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    for (const uint16_t code : codes) {
        EXPECT_TRUE(cutFont.StrokeGlyph(0.0f, 0.0f, 200.0f, code, out));
        EXPECT_EQ(out.GetCount(), 0) << std::hex << code;
    }
}

} // namespace
