// A block defined again while a polyline of its first definition is still open: the vertices
// that follow have nowhere to go (the address sanitizer build catches a write into the dropped
// definition).
#include "readers/extended/dxf_extended.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(CDXFExtendedBlocks, BlockDefinedAgainInsideAnOpenPolylineDropsItsVertices)
{
    ScratchDir scratch;
    const std::string path = (scratch.Path() / "redefined.dxf").string();
    std::ofstream(path, std::ios::binary)
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n"
           "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n0\nVERTEX\n10\n1\n20\n1\n"
           "0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nVERTEX\n10\n2\n20\n2\n0\nVERTEX\n10\n3\n20\n3\n0\nSEQEND\n"
           "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    CPolylineArray drawing;
    EXPECT_TRUE(vellum::CDXFExtended(&drawing, ReadContext{nullptr, 254, vellum::Reading::Extended}).Read(path));
    EXPECT_EQ(drawing.GetCount(), 0);
}

} // namespace
