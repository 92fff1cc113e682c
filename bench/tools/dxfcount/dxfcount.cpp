// dxfcount FILE: reads a DXF file with dxflib and prints how many lines, polylines, vertices and
// texts it holds. Exit status 1 when the file cannot be read.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdio>

namespace {

class Counter : public DL_CreationAdapter {
public:
    void addLine(const DL_LineData&) override { ++lines; }
    void addPolyline(const DL_PolylineData&) override { ++polylines; }
    void addVertex(const DL_VertexData&) override { ++vertices; }
    void addText(const DL_TextData&) override { ++texts; }

    long lines = 0, polylines = 0, vertices = 0, texts = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: dxfcount FILE\n", stderr);
        return 2;
    }
    Counter counter;
    DL_Dxf dxf;
    if (!dxf.in(argv[1], &counter)) return 1;
    std::printf("lines=%ld polylines=%ld vertices=%ld texts=%ld\n", counter.lines, counter.polylines, counter.vertices,
                counter.texts);
    return 0;
}
