#pragma once
// What the drawing readers need from their caller: the big font for text and the plotter resolution.
class CSHX;

struct ReadContext {
    const CSHX* font = nullptr; // no font: text yields no strokes
    int resolution = 1000;      // dots per inch; DXF millimetres are converted with it
};
