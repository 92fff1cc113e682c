// textpng [--font FILE] [--height UNITS] [--angle DEGREES] [--pen PIXELS] OUT.png TEXT
// Strokes TEXT (UTF-8, turned into GB2312 for the font) at one pixel per drawing unit.
#include "raster.h"
#include "readers/shx.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kUsage[] = "usage: textpng [--font FILE] [--height UNITS] [--angle DEGREES] [--pen PIXELS] OUT.png TEXT\n";

// False when the converter cannot be opened or iconv rejects the text, as for a character GB2312
// lacks; out is then not usable.
bool ToGb2312(const std::string& utf8, std::string& out)
{
    iconv_t cd = iconv_open("GB2312", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = utf8;
    // Room for the worst case: UTF-8 spends at least one byte on a character and GB2312 at most
    // two.
    out.assign(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return false;
    // Cuts off what iconv left unused: one three-byte Chinese character gets 10 bytes of room,
    // fills 2 and leaves 8.
    out.resize(out.size() - dstLeft);
    return true;
}

bool ParseFloat(const char* s, float& v)
{
    char* end = nullptr;
    v = std::strtof(s, &end);
    // Something must have been read and nothing may follow it, so an empty argument and "12x" both
    // fail.
    return end != s && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    std::string fontPath = "Hztxt.shx";
    float height = 100.0f, angle = 0.0f, pen = 2.0f;
    int i = 1;
    // Options come in pairs before OUT.png, and i + 1 < argc guarantees that the value exists.
    // With --pen 3 a.png Hi the loop stops at i = 3, leaving the two operands.
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        const std::string opt = argv[i];
        bool ok = true;
        if (opt == "--font")
            fontPath = argv[i + 1];
        else if (opt == "--height")
            ok = ParseFloat(argv[i + 1], height) && height > 0;
        else if (opt == "--angle")
            ok = ParseFloat(argv[i + 1], angle);
        else if (opt == "--pen")
            ok = ParseFloat(argv[i + 1], pen) && pen >= 1 && pen <= 50;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "textpng: bad option %s %s\n%s", argv[i], argv[i + 1], kUsage);
            // 2 means a wrong command line; work that fails later returns 1.
            return 2;
        }
    }
    if (argc - i != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string outPath = argv[i];
    std::string text;
    if (!ToGb2312(argv[i + 1], text)) {
        std::fprintf(stderr, "textpng: the text cannot be written in GB2312\n");
        return 1;
    }

    CSHX font;
    if (!font.Load(fontPath)) {
        std::fprintf(stderr, "textpng: %s is not a big font\n", fontPath.c_str());
        return 1;
    }
    CPolylineArray strokes;
    font.StrokeText(0.0f, 0.0f, text, strokes, height, angle);

    // The frame always holds the origin and one text height, so an empty or thin text still shows.
    const auto [minX, minY, maxX, maxY] = strokes.Bounds();
    const double left = std::min<double>(minX, 0), bottom = std::min<double>(minY, 0);
    const double right = std::max<double>(maxX, 0), top = std::max<double>(maxY, height);
    // At the default height of 100 the margin is 27, so strokes 150 wide need 150 + 54 + 1 = 205
    // pixels; the 1 is there because a span of 150 touches 151 pixels.
    const int margin = static_cast<int>(height / 4) + 2;
    const double w = right - left + 2 * margin + 1, h = top - bottom + 2 * margin + 1;
    // Tested on the doubles, before the casts to int and before CRaster allocates three bytes a
    // pixel.
    if (w > 20000 || h > 20000) {
        std::fprintf(stderr, "textpng: the image would be larger than 20000 pixels\n");
        return 1;
    }
    CRaster raster(static_cast<int>(w), static_cast<int>(h));
    const RasterFit fit = RasterFit::Fit(left, bottom, right, top, raster.GetWidth(), raster.GetHeight(), margin);

    // The base line in grey, the strokes in black.
    raster.DrawLine(fit.PixelX(left), fit.PixelY(0), fit.PixelX(right), fit.PixelY(0), {200, 200, 200});
    // Drawn after the base line, so black covers grey where they cross. A polyline of n points
    // gives n - 1 lines, a lone point none. A fractional pen is cut down, 2.9 to 2.
    for (const CPolyline& pl : strokes.Polylines()) {
        const auto& pts = pl.Points();
        for (size_t k = 1; k < pts.size(); ++k)
            raster.DrawLine(fit.PixelX(pts[k - 1].x), fit.PixelY(pts[k - 1].y), fit.PixelX(pts[k].x),
                            fit.PixelY(pts[k].y), {0, 0, 0}, static_cast<int>(pen));
    }
    if (!raster.WritePng(outPath)) {
        std::fprintf(stderr, "textpng: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("%s: %d strokes, %dx%d pixels\n", outPath.c_str(), strokes.GetCount(), raster.GetWidth(),
                raster.GetHeight());
    return 0;
}
