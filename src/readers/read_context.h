#pragma once
// What the drawing readers need from their caller: the big font for text, the plotter resolution
// and which reading to use.
#include <string>
#include <vector>

class CSHX;

namespace vellum {

// Classic: the small reading of the garment CAD programs' files, the default. Extended: also the
// HP-GL/2 and DXF that other CAD programs and instruments write (scaling, encoded polylines, arcs,
// blocks, splines ...), chosen by the operator.
enum class Reading {
    Classic,
    Extended
};

} // namespace vellum

struct ReadContext {
    const CSHX* font = nullptr; // no font: text yields no strokes
    int resolution = 1000;      // dots per inch; DXF millimetres are converted with it
    vellum::Reading reading = vellum::Reading::Classic;
    // When given, the classic HP-GL reading adds to it, in the order first met, the names of what
    // it passes over that the extended reading would draw ("PE", "SC", "PR", "arcs").
    std::vector<std::string>* passedOver = nullptr;
    // The extended reading of a garment pattern with pieces in several sizes draws only the pieces
    // of this size (and those that name none); empty: all of them.
    std::string garmentSize = {};
};

namespace vellum {

// "classic" and "extended", as the user's store and vellum-plot spell them.
inline const char* ReadingName(Reading reading) { return reading == Reading::Extended ? "extended" : "classic"; }

inline bool ParseReading(const std::string& text, Reading& reading)
{
    if (text == "classic")
        reading = Reading::Classic;
    else if (text == "extended")
        reading = Reading::Extended;
    else
        return false;
    return true;
}

} // namespace vellum
