/*
 * Writes short HPGL and DXF texts to a scratch file and checks which commands or entities
 * ClassicPassesOver names for each. The table pairs a text with the names expected, and the dxf
 * flag picks both the file's extension and the reading asked for. An empty list means that nothing
 * in the text is passed over.
 */
#include "readers/extended/passed_over.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    bool dxf;
    std::string text;
    // Compared as a whole, so order counts and a repeated name appears once: DxfEntities has
    // LWPOLYLINE first and last but expects it only in front.
    std::vector<std::string> over;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ClassicPassesOver : public ::testing::TestWithParam<Case> {};

TEST_P(ClassicPassesOver, NamesWhatOnlyTheExtendedReadingDraws)
{
    ScratchDir scratch;
    const std::string path = (scratch.Path() / (GetParam().dxf ? "d.dxf" : "d.plt")).string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // next line reads it. Binary mode keeps line ends and control bytes as given.
    std::ofstream(path, std::ios::binary) << GetParam().text;
    EXPECT_EQ(vellum::ClassicPassesOver(path, GetParam().dxf), GetParam().over);
}

const Case kCases[] = {
    {"ClassicHpgl", false, "IN;SP1;PU0,0;PD10,10;LT2;PD20,0;SC;", {}},
    {"HpglInOrderFirstMet", false, "IN;PR;PD1,1;SC0,10,0,10;PE<=??;CI10;AA0,0,90;", {"PR", "SC", "PE", "arcs"}},
    {"ScalingOffIsNothing", false, "SC;IP;PU0,0;", {}},
    {"LettersInLabelsAreText", false, "PU0,0;LBPE and SC\x03", {}},
    {"LabelEndsAtItsTerminator", false, "DT*;LBAB*PR;", {"PR"}},
    {"ClassicDxf", true, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n", {}},
    {"DxfEntities",
     true,
     "0\nLWPOLYLINE\n8\n0\n0\nCIRCLE\n8\n0\n0\nARC\n8\n0\n0\nSPLINE\n0\nELLIPSE\n0\nMTEXT\n0\nLWPOLYLINE\n",
     {"LWPOLYLINE", "CIRCLE", "ARC", "SPLINE", "ELLIPSE", "MTEXT"}},
    {"InsertInPlaceIsNothing", true, "0\nINSERT\n2\nB\n10\n0\n20\n0\n41\n1\n0\nEOF\n", {}},
    {"InsertThatMoves", true, "0\nINSERT\n2\nB\n10\n5\n20\n0\n0\nEOF\n", {"INSERT"}},
    {"InsertThatScalesOrRepeats", true, "0\nINSERT\n2\nB\n41\n2\n0\nINSERT\n2\nB\n70\n3\n0\nEOF\n", {"INSERT"}},
    {"LayerNamedArcIsNoEntity", true, "0\nLINE\n8\nARC\n0\nEOF\n", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClassicPassesOver, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ClassicPassesOverFiles, MissingFileNamesNothing)
{
    // A file that can't be opened gives an empty list, the same answer as a file with nothing to
    // name.
    EXPECT_TRUE(vellum::ClassicPassesOver("/nonexistent/x.plt", false).empty());
}

} // namespace
