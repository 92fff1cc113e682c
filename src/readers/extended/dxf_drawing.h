#pragma once
// A DXF drawing as the extended reading collects it from dxflib (dxf_collector.h) and draws it
// (dxf_emitter.h): the entities of model space and of each block, in the file's coordinates,
// with the header's unit and what marks the file as a garment pattern.
#include "readers/extended/curves.h"
#include "readers/extended/garment_layers.h"
#include "readers/extended/garment_pattern.h"

#include <map>
#include <string>
#include <vector>

namespace vellum {

struct DxfEntity {
    enum Kind {
        Path,
        Arc,
        Ellipse,
        Spline,
        Text,
        MText,
        Insert,
        Dimension,
        Point // a garment pattern's notch or drill hole
    } kind = Path;
    Affine ocs;                            // the entity's own coordinates to world coordinates
    GarmentRole role = GarmentRole::Other; // by its layer, in a garment pattern
    int insert = -1;                       // an insert and its attributes: the insert's place in the file's inserts

    std::vector<BulgeVertex> vertices; // Path
    bool closed = false;

    double cx = 0, cy = 0, radius = 0, start = 0, end = 0; // Arc (degrees), Ellipse (radians)
    double mx = 0, my = 0, ratio = 1, minorSign = 1;       // Ellipse

    int degree = 3; // Spline
    std::vector<double> knots;
    std::vector<Vec> control, fit;
    std::vector<double> weights;

    std::string text; // Text, MText: already in the font's bytes
    double x = 0, y = 0, ax = 0, ay = 0, height = 0, angle = 0, widthFactor = 1, oblique = 0;
    int hAlign = 0, vAlign = 0, generation = 0;
    double width = 0, lineSpacing = 1; // MText, with attachment in hAlign (1 to 9)

    std::string name; // Insert, Dimension
    double sx = 1, sy = 1;
    int cols = 1, rows = 1;
    double colSpacing = 0, rowSpacing = 0;
};

struct DxfBlock {
    double baseX = 0, baseY = 0;
    std::vector<DxfEntity> entities;
};

struct DxfDrawing {
    int insunits = 0; // $INSUNITS
    GarmentPattern garment;
    std::vector<DxfEntity> model;
    std::map<std::string, DxfBlock> blocks;
};

} // namespace vellum
