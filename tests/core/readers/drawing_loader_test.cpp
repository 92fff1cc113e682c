#include "model/polyline.h"
#include "model/read_context.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class DrawingLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch.Path();
        fs::create_directories(dir / "folder.dxf");
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    ScratchDir scratch;
    fs::path dir;
    CPolylineArray drawing = MakeDrawing({{{7, 7}, {8, 8}}});
};

TEST_F(DrawingLoading, FileKindByExtensionOfExistingFiles)
{
    for (const char* name : {"A.dxf", "B.DXF", "c.Dxf"}) EXPECT_EQ(CPolylineArray::GetFileKind(Write(name, "")), 1) << name;
    for (const char* name : {"d.plt", "e.dxf.plt", "f", ".dxf", "g.dxf."})
        EXPECT_EQ(CPolylineArray::GetFileKind(Write(name, "")), 2) << name;
    EXPECT_EQ(CPolylineArray::GetFileKind(""), 0);
    EXPECT_EQ(CPolylineArray::GetFileKind((dir / "missing.dxf").string()), 0);
    EXPECT_EQ(CPolylineArray::GetFileKind((dir / "folder.dxf").string()), 0);
}

TEST_F(DrawingLoading, FolderDotDoesNotMakeAnExtension)
{
    fs::create_directories(dir / "sub.dxf");
    const std::string path = (dir / "sub.dxf" / "plain").string();
    std::ofstream(path) << "x";
    EXPECT_EQ(CPolylineArray::GetFileKind(path), 2);
}

TEST_F(DrawingLoading, MissingFileGivesFalseAndEmptyDrawing)
{
    EXPECT_FALSE(drawing.Load((dir / "missing.plt").string(), ReadContext{}));
    EXPECT_EQ(drawing.GetCount(), 0);
    drawing = MakeDrawing({{{7, 7}, {8, 8}}});
    EXPECT_FALSE(drawing.Load("", ReadContext{}));
    EXPECT_EQ(drawing.GetCount(), 0);
}

TEST_F(DrawingLoading, KindChoosesTheReader)
{
    // The same text is a LINE as DXF and, read as HP-GL, the letters in it are commands.
    const std::string text = "0\nLINE\n10\n10\n20\n20\n11\n110\n21\n20\nPU0,0;PD5,5;\n";
    EXPECT_TRUE(drawing.Load(Write("line.DXF", text), ReadContext{nullptr, 1016}));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
    EXPECT_TRUE(drawing.Load(Write("line.plt", text), ReadContext{nullptr, 1016}));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{0, 0}, {5, 5}}}));
}

TEST_F(DrawingLoading, NonPlotFileIsReadAsHpgl)
{
    EXPECT_TRUE(drawing.Load(Write("notes.txt", "Nothing to draw here.\n"), ReadContext{}));
    EXPECT_EQ(drawing.GetCount(), 0);
}

TEST_F(DrawingLoading, ResolutionOfTheContextScalesDxf)
{
    const std::string path = Write("r.dxf", "0\nLINE\n10\n10\n20\n20\n11\n110\n21\n20\n");
    ASSERT_TRUE(drawing.Load(path, ReadContext{nullptr, 1016}));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
    ASSERT_TRUE(drawing.Load(path, ReadContext{nullptr, 1000}));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{394, 787}, {4331, 787}}}));
}

} // namespace
