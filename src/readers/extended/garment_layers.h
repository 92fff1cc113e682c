#pragma once
// What a garment pattern file (AAMA and ASTM D6673 DXF) holds on each numbered layer, and which of
// it the extended reading draws. The table is the one place that decides it, so that a setting can
// change it later.
#include "readers/extended/curves.h"

#include <string_view>
#include <vector>

namespace vellum {

enum class GarmentRole : unsigned char {
    Other, // a layer the table does not name: drawn as in any DXF
    Boundary,
    TurnPoint,
    CurvePoint,
    Notch,
    GradeReference,
    Mirror,
    Grain,
    Internal,
    Stripe,
    Plaid,
    Cutout,
    DrillHole,
    SewLine,
    Annotation,
    TNotch,
    CastleNotch,
    CheckNotch,
    UNotch
};

struct GarmentLayer {
    int number;
    GarmentRole role;
    bool drawn;
};

// Every layer the two formats number, in layer order.
const std::vector<GarmentLayer>& GarmentLayers();

// The role of a layer by its name ("1", "13", ...); Other for any name the table lacks.
GarmentRole GarmentRoleOfLayer(std::string_view layerName);

// Whether entities of a layer with this role are drawn (Other always is).
bool GarmentRoleDrawn(GarmentRole role);

// Notch layers draw a notch POINT as a tick.
bool IsNotchRole(GarmentRole role);

// A drill hole is drawn as an upright cross this wide, centred on the hole; a notch POINT as a
// tick this long from the point along its angle.
constexpr double kDrillCrossMm = 4.0;
constexpr double kNotchTickMm = 5.0;

// The strokes of the marks, in the coordinates of centre (millimetresPerUnit of them a millimetre).
std::vector<std::vector<Vec>> DrillCross(Vec centre, double millimetresPerUnit);
std::vector<Vec> NotchTick(Vec point, Vec direction, double millimetresPerUnit);

} // namespace vellum
