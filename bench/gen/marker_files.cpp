/*
 * Writes generated markers as HP-GL or DXF files of about a wanted size. WriteSized turns the size
 * into a point count, has a marker made, passes it to one of the two format writers and corrects
 * the count from the size that came out. Both writers send their text through Out, which buffers
 * and counts it. Finish has to be called on Out before it is destroyed, because the destructor
 * closes the file without writing the buffered rest.
 */
#include "gen/marker_files.h"

#include "gen/marker_gen.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace benchgen {

namespace {

// Bytes of file per point of the writers below, a first guess that sizes the marker.
constexpr double kHpglBytesPerPoint = 11.9;
constexpr double kDxfBytesPerPoint = 62.6;

// The sheet grows with the point count to keep the density steady: a million points get 393700 *
// 1.1 = 433,070 units. The added 0.1 keeps the sheet of a tiny marker from shrinking to almost
// nothing.
CPolylineArray MarkerOfPoints(int64_t points, uint32_t seed)
{
    MarkerShape shape;
    shape.targetPoints = points;
    // About a million points per 10 m of sheet, as in a dense marker.
    shape.lengthUnits = static_cast<int32_t>(393700.0 * (static_cast<double>(points) / 1e6 + 0.1));
    shape.seed = seed;
    return MakeMarker(shape);
}

// A buffered writer with integer and fixed-point numbers; fails once, reports at the end.
class Out {
public:
    // Binary mode keeps the CR LF pairs of the DXF writer as they are. After a failed open the
    // pointer is null and fclose is not called.
    explicit Out(const std::string& path) : file(std::fopen(path.c_str(), "wb"), &std::fclose) {}
    bool Ok() const { return file != nullptr; }
    Out& operator<<(const char* s)
    {
        while (*s) Put(*s++);
        return *this;
    }
    Out& operator<<(int64_t v)
    {
        // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out
        // of room.
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v);
        for (const char* p = b; p < r.ptr; ++p) Put(*p);
        return *this;
    }
    // Drawing units at 1000 dpi as millimetres with three decimals.
    Out& Millimetres(int32_t units)
    {
        // A unit is 25.4 thousandths of a millimetre, and the 500 rounds positive values to the
        // nearest: 100 units give 2540, written as 2.540. The product needs 64 bits, since 25400
        // times more than 84,546 units overflows 32.
        const int64_t thousandths = (static_cast<int64_t>(units) * 25400 + 500) / 1000;
        // The sign is written separately because the whole part may be zero: -25 thousandths would
        // otherwise lose it.
        if (thousandths < 0) Put('-');
        const int64_t a = thousandths < 0 ? -thousandths : thousandths;
        *this << a / 1000;
        Put('.');
        Put(static_cast<char>('0' + a / 100 % 10));
        Put(static_cast<char>('0' + a / 10 % 10));
        Put(static_cast<char>('0' + a % 10));
        return *this;
    }
    // Zero stands for failure, whether the file never opened or some write fell short. The flush
    // must come first, or the last partial buffer would be missing from both the file and the
    // count.
    int64_t Finish()
    {
        Flush();
        if (!file || failed) return 0;
        return written;
    }

private:
    void Put(char c)
    {
        // There is always room for one more byte here, because the buffer is emptied as soon as it
        // fills.
        buffer[used++] = c;
        if (used == sizeof buffer) Flush();
    }
    void Flush()
    {
        if (file && used && std::fwrite(buffer, 1, used, file.get()) != used) failed = true;
        written += static_cast<int64_t>(used);
        used = 0;
    }

    std::unique_ptr<FILE, int (*)(FILE*)> file;
    char buffer[1 << 16];
    size_t used = 0;
    int64_t written = 0;
    bool failed = false;
};

void WriteHpgl(Out& out, const CPolylineArray& marker)
{
    // DT* makes the asterisk the label terminator, and each LB text below ends with one; the two
    // must change together.
    out << "IN;SP1;DI1,0;DT*;\n";
    int64_t number = 0;
    for (const CPolyline& piece : marker.Polylines()) {
        const auto& pts = piece.Points();
        out << "PU" << int64_t{pts[0].x} << "," << int64_t{pts[0].y} << ";PD";
        for (size_t i = 1; i < pts.size(); ++i) {
            out << int64_t{pts[i].x} << "," << int64_t{pts[i].y};
            // Pairs broken into lines of 16, as plotter drivers write them.
            out << (i + 1 == pts.size() ? ";\n" : i % 16 == 0 ? ";\nPD" : ",");
        }
        const auto [x0, y0, x1, y1] = piece.Bounds();
        const int64_t midY = (int64_t{y0} + y1) / 2;
        // The grain line runs at mid height from one eighth to seven eighths of the width: a piece
        // from 0 to 800 gets a line from 100 to 700. The label starts at mid width, an eighth of
        // the height above the line.
        out << "LT2;PU" << int64_t{x0} + (x1 - x0) / 8 << "," << midY << ";PD" << int64_t{x1} - (x1 - x0) / 8 << ","
            << midY << ";LT;\n";
        out << "PU" << (int64_t{x0} + x1) / 2 << "," << midY + (y1 - y0) / 8 << ";LBP" << ++number << " SIZE M*\n";
    }
    out << "PU0,0;SP0;\n";
}

void WriteDxf(Out& out, const CPolylineArray& marker)
{
    out << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    int64_t number = 0;
    for (const CPolyline& piece : marker.Polylines()) {
        // Group 66 announces the vertices that follow and 70 with 1 marks the outline as closed.
        // The repeated first point of the piece is still written as its last vertex.
        out << "  0\r\nPOLYLINE\r\n  8\r\nCUT\r\n 66\r\n     1\r\n 70\r\n     1\r\n";
        for (const PlotPoint& p : piece.Points()) {
            out << "  0\r\nVERTEX\r\n  8\r\nCUT\r\n 10\r\n";
            out.Millimetres(p.x) << "\r\n 20\r\n";
            out.Millimetres(p.y) << "\r\n 30\r\n0.0\r\n";
        }
        out << "  0\r\nSEQEND\r\n  8\r\nCUT\r\n";
        const auto [x0, y0, x1, y1] = piece.Bounds();
        const int32_t midY = static_cast<int32_t>((int64_t{y0} + y1) / 2);
        out << "  0\r\nLINE\r\n  8\r\nGRAIN\r\n 10\r\n";
        out.Millimetres(x0 + (x1 - x0) / 8) << "\r\n 20\r\n";
        out.Millimetres(midY) << "\r\n 30\r\n0.0\r\n 11\r\n";
        out.Millimetres(x1 - (x1 - x0) / 8) << "\r\n 21\r\n";
        out.Millimetres(midY) << "\r\n 31\r\n0.0\r\n";
        out << "  0\r\nTEXT\r\n  8\r\nLABEL\r\n 10\r\n";
        out.Millimetres(static_cast<int32_t>((int64_t{x0} + x1) / 2)) << "\r\n 20\r\n";
        out.Millimetres(midY + (y1 - y0) / 8)
            << "\r\n 30\r\n0.0\r\n 40\r\n5.0\r\n  1\r\nP" << ++number << " SIZE M\r\n";
    }
    out << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// Writes the marker of as many points as should give targetBytes and, when the size is more
// than 2 % off (longer sheets have longer coordinates), once or twice more with a corrected count.
int64_t WriteSized(const std::string& path, int64_t targetBytes, uint32_t seed, double bytesPerPoint,
                   void (*write)(Out&, const CPolylineArray&))
{
    int64_t written = 0;
    // For 100 MB of HP-GL the first guess is 100,000,000 / 11.9, about 8.4 million points. If that
    // gave 105 MB, beyond the 2 MB tolerance, the rate would become about 12.5 and the next try
    // would use about 8.0 million. Each try reopens and truncates the file, and the third stands
    // even if still off.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int64_t points = static_cast<int64_t>(static_cast<double>(targetBytes) / bytesPerPoint);
        Out out(path);
        if (!out.Ok()) return 0;
        write(out, MarkerOfPoints(points, seed));
        written = out.Finish();
        if (written == 0 || std::llabs(written - targetBytes) <= targetBytes / 50) break;
        bytesPerPoint = static_cast<double>(written) / static_cast<double>(points);
    }
    return written;
}

} // namespace

int64_t WriteHpglMarker(const std::string& path, int64_t targetBytes, uint32_t seed)
{
    return WriteSized(path, targetBytes, seed, kHpglBytesPerPoint, WriteHpgl);
}

int64_t WriteDxfMarker(const std::string& path, int64_t targetBytes, uint32_t seed)
{
    return WriteSized(path, targetBytes, seed, kDxfBytesPerPoint, WriteDxf);
}

} // namespace benchgen
