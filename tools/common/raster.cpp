/*
 * Keeps an image as one buffer of three bytes a pixel, draws lines into it and saves it through
 * libpng. DrawLine passes its points to SetPixel, whose bounds check does the clipping, so callers
 * may draw past the edges. RasterFit holds no pixels: Fit derives one scale from the drawing's
 * bounds, and PixelX and PixelY then give the coordinates DrawLine takes.
 */
#include "raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

CRaster::CRaster(int w, int h, RasterColour background)
    : width(std::max(w, 1)), height(std::max(h, 1)), pixels(static_cast<size_t>(width) * height * 3)
{
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = background.r;
        pixels[i + 1] = background.g;
        pixels[i + 2] = background.b;
    }
}

void CRaster::SetPixel(int x, int y, RasterColour colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

RasterColour CRaster::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

void CRaster::DrawLine(int x0, int y0, int x1, int y1, RasterColour colour, int thickness)
{
    // The square is centred for an odd thickness (3 gives -1 to 1) and leans right and down for an
    // even one (2 gives 0 to 1).
    const int lo = -(thickness - 1) / 2;
    const int hi = lo + std::max(thickness, 1) - 1;
    auto plot = [&](int x, int y) {
        for (int dy = lo; dy <= hi; ++dy)
            for (int dx = lo; dx <= hi; ++dx) SetPixel(x + dx, y + dy, colour);
    };
    // Bresenham in 64 bits so that far-off end points cannot overflow.
    int64_t x = x0, y = y0;
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0), sx = x0 < x1 ? 1 : -1;
    const int64_t dy = -std::llabs(static_cast<int64_t>(y1) - y0), sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        if (x >= -thickness && y >= -thickness && x < width + thickness && y < height + thickness)
            plot(static_cast<int>(x), static_cast<int>(y));
        if (x == x1 && y == y1) break;
        // Both tests use the error from before the step, so a diagonal step moves x and y
        // together: (0, 0) to (3, 1) visits (1, 0) and (2, 1) on the way.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

bool CRaster::WritePng(const std::string& path) const
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error in the calls below by jumping back here, where both structs are
    // freed; file closes itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail to reach the disk only now, and the result of the closing fclose is
    // dropped.
    return std::fflush(file.get()) == 0;
}

RasterFit RasterFit::Fit(double minX, double minY, double maxX, double maxY, int width, int height, int margin)
{
    RasterFit fit;
    fit.minX = minX;
    fit.maxY = maxY;
    fit.margin = margin;
    // At least 1, so a single point or a straight line does not divide by zero.
    const double spanX = std::max(maxX - minX, 1.0);
    const double spanY = std::max(maxY - minY, 1.0);
    // The tighter direction decides: 200 x 100 units in 120 x 120 pixels with margin 10 give
    // min(0.5, 1) = 0.5.
    fit.scale = std::min((width - 2 * margin) / spanX, (height - 2 * margin) / spanY);
    if (!(fit.scale > 0.0)) fit.scale = 1.0; // no room inside the margin
    return fit;
}

// Far-off points stay far outside the image instead of overflowing an int.
static int ToPixel(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9))); }

int RasterFit::PixelX(double x) const { return margin + ToPixel((x - minX) * scale); }

int RasterFit::PixelY(double y) const { return margin + ToPixel((maxY - y) * scale); }
