#pragma once
// Draws a collected DXF drawing (dxf_drawing.h) as polylines in drawing units: the header's unit
// (or a garment pattern's), entities placed by their own coordinates, blocks through their
// inserts and dimensions, curves flattened to within 0.1 mm, text through the big font, and in a
// garment pattern the layers its table draws, of the size the context asks for. Every point is
// paid for from the read's budget, and an insert that could not be paid for is refused before
// any copy is drawn.
#include "model/polyline.h"
#include "readers/extended/dxf_drawing.h"
#include "readers/read_context.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellum {

class PointBudget;

class DxfEmitter {
public:
    DxfEmitter(const DxfDrawing& collected, const ReadContext& readContext, CPolylineArray& drawing,
               PointBudget& points);

    // One model-space entity; the drawing's unit is the one the file has set by the first.
    void DrawModel(const DxfEntity& e);
    // The model-space entities still kept, once the whole file is read.
    void DrawKept();
    // Whether what was drawn as it was read is what the whole file asks for: false when its
    // header changed the unit after the first entity, or it turned out to be a garment pattern
    // (whose layers, sizes and units are known only at its end).
    bool StreamHolds() const;

private:
    // Millimetres per drawing unit: $INSUNITS, or for a garment pattern without it the unit its
    // piece text names.
    double FileMillimetres() const;

    // World coordinates of the file to drawing units, in single precision as the classic
    // reading converts millimetres.
    int32_t Units(double v) const;
    double UnitsPerFileUnit() const;

    void Add(CPolyline& line, const Affine& m, double x, double y);

    // Every entity gives its polyline, even one of fewer than two points, as in the classic
    // reading, so that drawings that reading understands read the same both ways. The points
    // are built in one reused polyline and copied into the drawing's point blocks.
    CPolyline& Start();
    void Finish();

    double Tolerance(const Affine& m) const;

    // Each entity drawn takes one from the budget, whatever it draws (its polyline, or nothing:
    // an insert of a block that is not there, an empty text), and a point for each point.
    void Draw(const DxfEntity& e, const Affine& parent, int depth);

    // In a garment pattern: what its layer table draws, of the size asked for.
    bool Drawn(const DxfEntity& e) const;

    void DrawGarmentPoint(const DxfEntity& e, const Affine& m);

    // Finding a spline's point takes work that grows with the square of its degree: beyond the
    // point itself, a degree-d spline's point costs the budget d * d / 64 more (nothing for the
    // usual cubic, 15 for the highest degree read, 31), so that no spline takes long for the
    // points it gives.
    static uint64_t FlatteningWork(const DxfEntity& e);

    // A block's spline in its own coordinates, flattened once for each tolerance: the copies
    // inserts make of it at one size are placed from the same points. (Model-space entities are
    // drawn once, some as they are read, and are not kept.)
    struct FlatSpline {
        bool made = false;
        double tolerance = 0.0;
        std::vector<Vec> points;
    };
    const std::vector<Vec>& Flattened(const DxfEntity& e, double tolerance);

    void DrawBlock(const DxfBlock& block, const Affine& m, int depth);

    void DrawInsert(const DxfEntity& e, const Affine& m, int depth);

    // Products and sums of costs stop at what no budget reaches.
    static constexpr uint64_t kMostCost = uint64_t{1} << 62;
    static uint64_t Times(uint64_t a, uint64_t b);

    // The least a block takes from the budget when drawn once: a point for each vertex of its
    // paths, one for each entity and each inserted copy, and the least of the blocks it
    // inserts. Each block is counted once and kept; one met again inside itself (a cycle, which
    // the drawing passes over) or nested beyond the limit (which it refuses) counts nothing.
    uint64_t LeastCost(const std::string& name, int depth);

    // Text placement: the text's own frame (origin, turned, sized) through m into drawing units.
    void PlaceText(const std::string& text, double x, double y, double height, double angleDeg, double widthFactor,
                   double oblique, bool backwards, bool upsideDown, const Affine& m);

    // The advance of text at height h (file units), from the font's widths at a large height.
    static constexpr float kAdvanceHeight = 1000.0f;
    double Advance(const std::string& text, double height) const;

    void DrawText(const DxfEntity& e, const Affine& m);

    void DrawMText(const DxfEntity& e, const Affine& m);

    const DxfDrawing& data;
    ReadContext context;
    CPolylineArray& target;
    double millimetres = 1.0;
    bool started = false;
    bool garmentMet = false; // an entity was drawn while the file read as a garment pattern
    PointBudget& budget;
    std::vector<const DxfBlock*> active;
    CPolyline scratch;
    std::map<std::string, uint64_t> leastCosts;
    std::unordered_map<const DxfEntity*, FlatSpline> flatSplines;
    std::vector<std::string> costing;
};

} // namespace vellum
