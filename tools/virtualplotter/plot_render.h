#pragma once
// Pen strokes of a received HP-GL or DMPL stream, and a PNG of them.
#include <string>
#include <vector>

struct PenStroke {
    double x0, y0, x1, y1;
};

// The pen-down moves of the stream; PU/PD (HP-GL) and U/D (DMPL) with one x,y pair each.
std::vector<PenStroke> ParsePenStrokes(const std::string& stream);

// Draws the strokes fitted into a width x height PNG; false when it cannot be written.
bool RenderStrokes(const std::vector<PenStroke>& strokes, int width, int height, const std::string& path);
