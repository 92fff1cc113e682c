/*
 * Turns a plot command stream into line segments and draws them into a PNG. ParsePenStrokes picks
 * the reader by the stream's opening: ReadPenPath, or its own loop for DMPL. Either way it tracks
 * the pen's position, and only a pen-down move leaves a segment. RenderStrokes scales the
 * segments' bounds to the image, so the plotter's units need not match pixels.
 */
#include "plot_render.h"

#include "pen_path.h"
#include "raster.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

std::vector<PenStroke> ParsePenStrokes(const std::string& stream)
{
    std::vector<PenStroke> strokes;
    // HP-GL streams may move the pen relatively or in encoded lists; DMPL opens with ";:".
    if (stream.rfind(";:", 0) != 0) {
        // ok is not looked at: a stream cut off in mid-command still gives the strokes before the
        // cut.
        bool ok = false;
        double x = 0, y = 0;
        for (const PenStep& step : ReadPenPath(stream, ok)) {
            if (step.down) strokes.push_back({x, y, double(step.x), double(step.y)});
            x = double(step.x);
            y = double(step.y);
        }
        return strokes;
    }
    double penX = 0, penY = 0;
    std::istringstream in(stream);
    std::string command;
    while (std::getline(in, command, ';')) {
        // DMPL opens with ";:", which leaves a colon in front of the first command.
        const size_t start = command.find_first_not_of(": \r\n");
        if (start == std::string::npos) continue;
        command.erase(0, start);
        bool down;
        // How many letters stand before the numbers: 2 in PD10,20 and 1 in D10,20.
        size_t args;
        if (command.rfind("PU", 0) == 0 || command.rfind("PD", 0) == 0) {
            down = command[1] == 'D';
            args = 2;
        } else if (command[0] == 'U' || command[0] == 'D') {
            down = command[0] == 'D';
            args = 1;
        } else {
            continue; // IN, PG, @ and anything else move no pen
        }
        long x = 0, y = 0;
        // A command without both numbers, such as a bare D, leaves the position as it was.
        if (std::sscanf(command.c_str() + args, "%ld,%ld", &x, &y) != 2) continue;
        if (down) strokes.push_back({penX, penY, double(x), double(y)});
        penX = double(x);
        penY = double(y);
    }
    return strokes;
}

bool RenderStrokes(const std::vector<PenStroke>& strokes, int width, int height, const std::string& path)
{
    CRaster raster(width, height);
    if (!strokes.empty()) {
        // Seeded from a real point rather than 0, so a drawing far from the origin is not shrunk
        // to take the origin in.
        double minX = strokes[0].x0, maxX = minX, minY = strokes[0].y0, maxY = minY;
        for (const PenStroke& s : strokes) {
            minX = std::min({minX, s.x0, s.x1});
            maxX = std::max({maxX, s.x0, s.x1});
            minY = std::min({minY, s.y0, s.y1});
            maxY = std::max({maxY, s.y0, s.y1});
        }
        const RasterFit fit = RasterFit::Fit(minX, minY, maxX, maxY, width, height, 8);
        for (const PenStroke& s : strokes)
            raster.DrawLine(fit.PixelX(s.x0), fit.PixelY(s.y0), fit.PixelX(s.x1), fit.PixelY(s.y1), {0, 0, 0});
    }
    return raster.WritePng(path);
}
