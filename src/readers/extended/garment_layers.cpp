/*
 * Holds the table of numbered garment layers, answers from it which role a layer name has and
 * whether that role is drawn, and builds the strokes of drill hole and notch marks. A layer name
 * is turned into a role first, and the other questions are asked of the role.
 */
#include "readers/extended/garment_layers.h"

#include <cmath>

namespace vellum {

const std::vector<GarmentLayer>& GarmentLayers()
{
    // Grading points and the grade reference line are the grader's construction, not the piece.
    static const std::vector<GarmentLayer> layers = {
        {1, GarmentRole::Boundary, true},        {2, GarmentRole::TurnPoint, false},
        {3, GarmentRole::CurvePoint, false},     {4, GarmentRole::Notch, true},
        {5, GarmentRole::GradeReference, false}, {6, GarmentRole::Mirror, true},
        {7, GarmentRole::Grain, true},           {8, GarmentRole::Internal, true},
        {9, GarmentRole::Stripe, true},          {10, GarmentRole::Plaid, true},
        {11, GarmentRole::Cutout, true},         {13, GarmentRole::DrillHole, true},
        {14, GarmentRole::SewLine, true},        {15, GarmentRole::Annotation, true},
        {80, GarmentRole::TNotch, true},         {81, GarmentRole::CastleNotch, true},
        {82, GarmentRole::CheckNotch, true},     {83, GarmentRole::UNotch, true},
    };
    return layers;
}

GarmentRole GarmentRoleOfLayer(std::string_view name)
{
    // Three digits at most keep the number below 1000, so it cannot overflow; "013" still finds
    // layer 13.
    if (name.empty() || name.size() > 3) return GarmentRole::Other;
    int number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return GarmentRole::Other;
        number = number * 10 + (c - '0');
    }
    for (const GarmentLayer& layer : GarmentLayers())
        if (layer.number == number) return layer.role;
    return GarmentRole::Other;
}

bool GarmentRoleDrawn(GarmentRole role)
{
    // Each role stands once in the table, so the first match decides; Other is not in it and falls
    // through to true.
    for (const GarmentLayer& layer : GarmentLayers())
        if (layer.role == role) return layer.drawn;
    return true;
}

bool IsNotchRole(GarmentRole role)
{
    return role == GarmentRole::Notch || role == GarmentRole::TNotch || role == GarmentRole::CastleNotch ||
           role == GarmentRole::CheckNotch || role == GarmentRole::UNotch;
}

std::vector<std::vector<Vec>> DrillCross(Vec c, double millimetresPerUnit)
{
    // Half the width, in file units: 2 at one millimetre per unit, about 0.079 at 25.4.
    const double h = kDrillCrossMm / 2.0 / millimetresPerUnit;
    return {{{c.x - h, c.y}, {c.x + h, c.y}}, {{c.x, c.y - h}, {c.x, c.y + h}}};
}

std::vector<Vec> NotchTick(Vec p, Vec direction, double millimetresPerUnit)
{
    const double length = std::hypot(direction.x, direction.y);
    // Written as a negation so that a NaN length is caught too; without a direction only the point
    // itself comes back.
    if (!(length > 0.0)) return {p};
    // Scales the direction to the tick's length: (0, 2) at one millimetre per unit gives k = 2.5,
    // a stroke of 5.
    const double k = kNotchTickMm / millimetresPerUnit / length;
    return {p, {p.x + direction.x * k, p.y + direction.y * k}};
}

} // namespace vellum
