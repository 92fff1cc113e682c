#pragma once
// An RGB raster for looking at drawings: lines in pixel coordinates, written out as a PNG.
#include <cstdint>
#include <string>
#include <vector>

struct RasterColour {
    uint8_t r = 0, g = 0, b = 0;
};

class CRaster {
public:
    // A width x height image filled with the background colour (white unless given).
    CRaster(int width, int height, RasterColour background = {255, 255, 255});

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Pixels outside the image are ignored; row 0 is the top row.
    void SetPixel(int x, int y, RasterColour colour);
    RasterColour GetPixel(int x, int y) const;
    // A straight line including both end points; thickness grows it to a square pen.
    void DrawLine(int x0, int y0, int x1, int y1, RasterColour colour, int thickness = 1);
    // 8-bit RGB PNG; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

private:
    int width;
    int height;
    std::vector<uint8_t> pixels; // RGB, row by row from the top
};

// Maps drawing coordinates (y upwards) into an image of a given size (y downwards), keeping
// the aspect ratio and a margin of pixels around the drawing.
struct RasterFit {
    double scale = 1.0;
    double minX = 0.0;
    double maxY = 0.0;
    int margin = 0;

    static RasterFit Fit(double minX, double minY, double maxX, double maxY, int width, int height, int margin);
    int PixelX(double x) const;
    int PixelY(double y) const;
};
