#include "readers/drawing_loader.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using vellum::DrawingFileKind;
using vellum::DrawingKind;
using vellum::LoadDrawing;
using vellum::Orientation;
using vellum::ReadDrawing;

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
    for (const char* name : {"A.dxf", "B.DXF", "c.Dxf"})
        EXPECT_EQ(DrawingFileKind(Write(name, "")), DrawingKind::kDxf) << name;
    for (const char* name : {"d.plt", "e.dxf.plt", "f", ".dxf", "g.dxf."})
        EXPECT_EQ(DrawingFileKind(Write(name, "")), DrawingKind::kHpgl) << name;
    EXPECT_EQ(DrawingFileKind(""), DrawingKind::kNone);
    EXPECT_EQ(DrawingFileKind((dir / "missing.dxf").string()), DrawingKind::kNone);
    EXPECT_EQ(DrawingFileKind((dir / "folder.dxf").string()), DrawingKind::kNone);
}

TEST_F(DrawingLoading, FolderDotDoesNotMakeAnExtension)
{
    fs::create_directories(dir / "sub.dxf");
    const std::string path = (dir / "sub.dxf" / "plain").string();
    std::ofstream(path) << "x";
    EXPECT_EQ(DrawingFileKind(path), DrawingKind::kHpgl);
}

TEST_F(DrawingLoading, MissingFileGivesFalseAndEmptyDrawing)
{
    EXPECT_FALSE(ReadDrawing((dir / "missing.plt").string(), ReadContext{}, drawing));
    EXPECT_EQ(drawing.GetCount(), 0);
    drawing = MakeDrawing({{{7, 7}, {8, 8}}});
    EXPECT_FALSE(ReadDrawing("", ReadContext{}, drawing));
    EXPECT_EQ(drawing.GetCount(), 0);
}

TEST_F(DrawingLoading, KindChoosesTheReader)
{
    // The same text is a LINE as DXF and, read as HP-GL, the letters in it are commands.
    const std::string text = "0\nLINE\n10\n10\n20\n20\n11\n110\n21\n20\nPU0,0;PD5,5;\n";
    EXPECT_TRUE(ReadDrawing(Write("line.DXF", text), ReadContext{nullptr, 1016}, drawing));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
    EXPECT_TRUE(ReadDrawing(Write("line.plt", text), ReadContext{nullptr, 1016}, drawing));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{0, 0}, {5, 5}}}));
}

TEST_F(DrawingLoading, NonPlotFileIsReadAsHpgl)
{
    EXPECT_TRUE(ReadDrawing(Write("notes.txt", "Nothing to draw here.\n"), ReadContext{}, drawing));
    EXPECT_EQ(drawing.GetCount(), 0);
}

TEST_F(DrawingLoading, ResolutionOfTheContextScalesDxf)
{
    const std::string path = Write("r.dxf", "0\nLINE\n10\n10\n20\n20\n11\n110\n21\n20\n");
    ASSERT_TRUE(ReadDrawing(path, ReadContext{nullptr, 1016}, drawing));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{400, 800}, {4400, 800}}}));
    ASSERT_TRUE(ReadDrawing(path, ReadContext{nullptr, 1000}, drawing));
    EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{{{394, 787}, {4331, 787}}}));
}

TEST_F(DrawingLoading, LoadTurnsThenMirrorsThenMovesToTheOrigin)
{
    const std::string path = Write("l.plt", "PU100,50;PD300,50,300,150;");
    const struct {
        Orientation orientation;
        PointList expected;
    } cases[] = {
        {{false, false, false}, {{100, 50}, {300, 50}, {300, 150}}},
        {{false, false, true}, {{0, 0}, {200, 0}, {200, 100}}},
        {{false, true, false}, {{100, 100}, {300, 100}, {300, 0}}},
        {{true, false, true}, {{100, 0}, {100, 200}, {0, 200}}},
        // Mirrored after the turn: the other order would give (0, 0), (0, 200), (100, 200).
        {{true, true, true}, {{100, 200}, {100, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        const Orientation& o = c.orientation;
        ASSERT_TRUE(LoadDrawing(path, ReadContext{}, o, drawing));
        EXPECT_EQ(LinesOf(drawing), (std::vector<PointList>{c.expected}))
            << "turn " << o.turn << " mirror " << o.mirror << " to origin " << o.toOrigin;
    }
    EXPECT_FALSE(LoadDrawing((dir / "missing.plt").string(), ReadContext{}, Orientation{true, true}, drawing));
    EXPECT_EQ(drawing.GetCount(), 0);
}

} // namespace
