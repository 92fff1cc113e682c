/*
 * Keeps one factor and one offset per axis, worked out from P1, P2 and the user range. The
 * commands that change any of these end in Compute, which derives the transform anew from all of
 * them, so user units kept from an earlier SC follow a later IP. Reset instead sets the identity
 * itself.
 */
#include "readers/extended/hpgl_scaling.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellum {

void HpglScaling::Reset(bool all)
{
    ax = ay = 1.0;
    bx = by = 0.0;
    // Without this the next Compute would bring the old user units back.
    scCount = 0;
    if (all) {
        p1x = p1y = 0.0;
        p2x = pageX;
        p2y = pageY;
        rotation = 0;
    }
}

void HpglScaling::Compute()
{
    // The identity comes first, so each early return below leaves user units equal to plotter
    // units.
    ax = ay = 1.0;
    bx = by = 0.0;
    if (scCount < 4) return;
    const double type = scCount >= 5 ? sc[4] : 0.0;
    double sax, sbx, say, sby;
    if (type == 2.0) {
        // Type 2 gives the factors themselves; P2 plays no part, and sc[0], sc[2] land on P1.
        sax = sc[1];
        say = sc[3];
        sbx = p1x - sax * sc[0];
        sby = p1y - say * sc[2];
    } else {
        const double ux = sc[1] - sc[0], uy = sc[3] - sc[2];
        if (ux == 0.0 || uy == 0.0) return;
        // SC 0,100,0,100 over 10000 by 7200 gives factors 100 and 72. Isotropic takes 72 for both,
        // leaving 2800 spare in x, so at 50 per cent user 0 lands on 1400.
        sax = (p2x - p1x) / ux;
        say = (p2y - p1y) / uy;
        sbx = p1x - sax * sc[0];
        sby = p1y - say * sc[2];
        if (type == 1.0) {
            // Isotropic: the smaller factor both ways; the room left over is shared out by the
            // left and bottom percentages (half each at first).
            const double f = std::min(std::fabs(sax), std::fabs(say));
            const double left = scCount >= 6 ? sc[5] : 50.0, bottom = scCount >= 7 ? sc[6] : 50.0;
            const double spareX = (std::fabs(sax) - f) * std::fabs(ux), spareY = (std::fabs(say) - f) * std::fabs(uy);
            sax = std::copysign(f, sax);
            say = std::copysign(f, say);
            sbx = p1x + std::copysign(spareX * left / 100.0, p2x - p1x) - sax * sc[0];
            sby = p1y + std::copysign(spareY * bottom / 100.0, p2y - p1y) - say * sc[2];
        }
    }
    const auto finite = [](double v) { return std::isfinite(v); };
    // ToUser divides by the factors, so a zero one is refused.
    if (!finite(sax) || !finite(say) || !finite(sbx) || !finite(sby) || sax == 0.0 || say == 0.0) return;
    ax = sax;
    bx = sbx;
    ay = say;
    by = sby;
}

void HpglScaling::InputP1P2(const double* values, int count, bool relativeToPage)
{
    double v[4] = {};
    std::copy(values, values + std::min(count, 4), v);
    // A quarter turn lays the page the other way in the turned coordinates.
    const bool across = rotation == 90 || rotation == 270;
    const double pageW = across ? pageY : pageX, pageH = across ? pageX : pageY;
    if (relativeToPage)
        for (int i = 0; i < count; ++i) v[i] = v[i] / 100.0 * (i % 2 == 0 ? pageW : pageH);
    if (count < 2) {
        p1x = p1y = 0.0;
        p2x = pageW;
        p2y = pageH;
    } else if (count < 4) {
        // A new P1 alone takes P2 along at the same distance.
        p2x += v[0] - p1x;
        // Both shifts need the old P1, so they come before it is overwritten.
        p2y += v[1] - p1y;
        p1x = v[0];
        p1y = v[1];
    } else {
        p1x = v[0];
        p1y = v[1];
        p2x = v[2];
        p2y = v[3];
    }
    Compute();
}

void HpglScaling::Scale(const double* values, int count)
{
    scCount = count >= 4 ? count : 0;
    std::copy(values, values + std::min(count, 7), sc);
    Compute();
}

void HpglScaling::Rotate(double degrees)
{
    const int r = static_cast<int>(std::lround(std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0));
    // Brings negatives into range and cuts down to a quarter turn: -90 becomes 270, 100 becomes
    // 90.
    const int turned = ((r % 360) + 360) % 360 / 90 * 90;
    // The scaling points follow the page into the turned coordinates.
    if ((turned - rotation) % 180 != 0) {
        std::swap(p1x, p1y);
        std::swap(p2x, p2y);
        Compute();
    }
    rotation = turned;
}

void HpglScaling::PageSize(const double* values, int count)
{
    if (count >= 1 && values[0] > 0.0) {
        pageX = values[0];
        pageY = count >= 2 && values[1] > 0.0 ? values[1] : values[0];
        p1x = p1y = 0.0;
        p2x = pageX;
        p2y = pageY;
        Compute();
    }
}

} // namespace vellum
