#pragma once
// HP-GL/2 labels through the big font: their terminator (DT), size (SI in centimetres, SR in per
// cent of P2 - P1), direction (DI, DR), origin (LO), the character cells CP moves by, and the
// strokes of a label's text with its carriage returns, line feeds and back spaces. Without an
// SI or SR a label is the classic reading's 200 units high.
#include "model/polyline.h"
#include "readers/read_context.h"

#include <string>

namespace vellum {

class HpglScaling;
class PointBudget;

struct LabelPoint {
    double x = 0.0, y = 0.0;
};

class HpglLabels {
public:
    // The scaling gives P1 and P2 for relative sizes and directions; the context the font and
    // the resolution that centimetres are taken in.
    HpglLabels(const HpglScaling& scaling, const ReadContext& context);

    // IN and DF: end of text as terminator, the default size, direction and origin.
    void Reset();

    char Terminator() const { return terminator; }
    void SetTerminator(char t) { terminator = t; }
    // SI (relativeSize false) or SR with count parameters; fewer than two bring the default back.
    void Size(const double* values, int count, bool relativeSize);
    // DI or DR with count parameters; none, or a run of 0, 0, brings the default back.
    void Direction(const double* values, int count, bool relativeDirection);
    // LO with count parameters.
    void Origin(const double* values, int count);

    // Where CP with count parameters puts the pen: by character cells, or with none to the start
    // of the next line below the carriage-return point.
    LabelPoint CharacterPlot(const double* values, int count, LabelPoint pen, LabelPoint carriageReturn) const;
    // Appends the strokes of text (in the font's codes) placed from the pen, which a carriage
    // return inside it goes back to carriageReturn; where the pen stands after it. Refuses, by
    // the budget, a label whose strokes the drawing would have no room for.
    LabelPoint Draw(const std::string& text, LabelPoint pen, LabelPoint carriageReturn, const PointBudget& budget,
                    CPolylineArray& strokes) const;

private:
    double Height() const;
    double Width() const;
    double AngleDegrees() const;

    const HpglScaling& scaling;
    const CSHX* font;
    int resolution;

    char terminator = 3;
    double runX = 1.0, runY = 0.0;
    bool directionRelative = false;
    int sizeMode = 0; // 0 default, 1 SI (centimetres), 2 SR (per cent of P2 - P1)
    double sizeW = 0.0, sizeH = 0.0;
    int labelOrigin = 1;
};

} // namespace vellum
