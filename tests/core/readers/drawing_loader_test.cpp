#include "readers/drawing_loader.h"
#include "support/drawing_builders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vellum::DrawingFileKind;
using vellum::DrawingKind;
using vellum::DrawingRead;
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
    EXPECT_EQ(ReadDrawing((dir / "missing.plt").string(), ReadContext{}, drawing).status, DrawingRead::kUnreadable);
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

// A plot of about size bytes, large enough to be mapped rather than copied.
std::string Marker(size_t size)
{
    std::string text = "IN;";
    for (int i = 0; text.size() < size; ++i)
        text += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i + 500) + ",700;\n";
    return text;
}

// Someone else changes the file while its reader goes through it; the reader here reads it whole
// and then the change is made, before the read is judged. Whatever the change, what was read is
// not the file, and the reading says so instead of passing it on.
TEST_F(DrawingLoading, FileChangedWhileItIsReadIsNotPassedOn)
{
    const std::string text = Marker(200'000);
    const struct {
        const char* name;
        std::function<void(const std::string& path)> change;
    } changes[] = {
        {"CutShort", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 100'000), 0); }},
        {"Grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "PU1,1;PD2,2;"; }},
        // Rewritten in place at the same size: only the modification time tells.
        {"Touched",
         [](const std::string& path) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        // Another file put in its place, alike in size and time: only its identity tells.
        {"Replaced",
         [&text](const std::string& path) {
             struct stat st {};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             const std::string other = path + ".new";
             std::ofstream(other, std::ios::binary) << text;
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             fs::rename(other, path);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("marker.plt", text);
        const DrawingRead read = vellum::ReadWhole(path, DrawingKind::kHpgl, [&] {
            const bool readIt = static_cast<bool>(ReadDrawing(path, ReadContext{}, drawing));
            c.change(path);
            return readIt;
        });
        EXPECT_EQ(read.status, DrawingRead::kChanged);
        EXPECT_FALSE(read);
    }
    // Unchanged, the same file reads, with the stamp it had.
    const std::string path = Write("marker.plt", text);
    const DrawingRead read = ReadDrawing(path, ReadContext{}, drawing);
    EXPECT_EQ(read.status, DrawingRead::kRead);
    EXPECT_EQ(read.stamp, vellum::StampOfPath(path));
    EXPECT_GT(drawing.GetCount(), 0);
}

// A file put in place of the one being read before its reader opened it: the reader read the new
// file, but the read began on the old one.
TEST_F(DrawingLoading, FileReplacedBeforeItsReaderOpensItIsChanged)
{
    const std::string path = Write("piece.plt", "PU0,0;PD10,10;");
    const DrawingRead read = vellum::ReadWhole(path, DrawingKind::kHpgl, [&] {
        Write("piece.new", "PU0,0;PD20,20;");
        fs::rename(dir / "piece.new", path);
        return true;
    });
    EXPECT_EQ(read.status, DrawingRead::kChanged);
}

// HP-GL commands may end anywhere: a plot cut anywhere that does not change while it is read
// reads as what it holds.
TEST_F(DrawingLoading, HpglCutAnywhereStillReads)
{
    const std::string text = Marker(100'000);
    const std::string path = Write("cut.plt", text.substr(0, 50'003));
    const DrawingRead read = ReadDrawing(path, ReadContext{}, drawing);
    EXPECT_EQ(read.status, DrawingRead::kRead);
    EXPECT_GT(drawing.GetCount(), 0);
}

// A DXF whose last entity is followed by neither ENDSEC nor EOF was cut short; both readings say
// so and give no drawing. One that ends at the end of a section, or has no sections, reads.
TEST_F(DrawingLoading, DxfEndingInsideASectionIsCutShortInBothReadings)
{
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n10\n 20\n20\n 11\n110\n 21\n20\n";
    const struct {
        const char* name;
        std::string text;
        DrawingRead::Status status;
    } cases[] = {
        {"Whole", head + "  0\nENDSEC\n  0\nEOF\n", DrawingRead::kRead},
        {"WholeWithCrLfAndCtrlZ", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n\x1a",
         DrawingRead::kRead},
        {"EndsAfterItsLastSection", head + "  0\nENDSEC\n", DrawingRead::kRead},
        {"CommentFirst", "999\nmade by hand\n" + head + "  0\nENDSEC\n  0\nEOF\n\n\n", DrawingRead::kRead},
        {"NoSections", "0\nLINE\n10\n10\n20\n20\n11\n110\n21\n20\n", DrawingRead::kRead},
        {"CutAfterItsLastEntity", head, DrawingRead::kCutShort},
        {"CutInsideAnEntity", head.substr(0, head.size() - 8), DrawingRead::kCutShort},
        {"CutInsideEndsec", head + "  0\nENDS", DrawingRead::kCutShort},
        {"CutInsideEof", head + "  0\nENDSEC\n  0\nEO", DrawingRead::kCutShort},
        {"CommentFirstCut", "999\nmade by hand\n" + head, DrawingRead::kCutShort},
    };
    for (const auto& c : cases) {
        const std::string path = Write("piece.dxf", c.text);
        for (const vellum::Reading reading : {vellum::Reading::Classic, vellum::Reading::Extended}) {
            SCOPED_TRACE(std::string(c.name) + " " + vellum::ReadingName(reading));
            const DrawingRead read = ReadDrawing(path, ReadContext{nullptr, 1016, reading}, drawing);
            EXPECT_EQ(read.status, c.status);
            if (c.status == DrawingRead::kCutShort) {
                EXPECT_EQ(drawing.GetCount(), 0);
            }
        }
    }
}

} // namespace
