#include "model/clip.h"
#include "model/polyline.h"
#include "model/units.h"

using vellum::BlockRegion;
using vellum::Rect;
using vellum::UnitRect;

namespace {

// A remainder of more than this many units along an axis opens one more block.
constexpr int64_t kBlockSlack = 10;

int BlocksAlong(int64_t extent, int32_t blockUnits)
{
    int64_t count = extent / blockUnits;
    if (extent % blockUnits > kBlockSlack) ++count;
    return static_cast<int>(count);
}

} // namespace

int CPolylineArray::CountBlocks(int32_t blockWidthUnits, int32_t blockLengthUnits, int* stripCount, int* blocksPerStrip,
                                int32_t* extentX, int32_t* extentY) const
{
    if (stripCount) *stripCount = 0;
    if (blocksPerStrip) *blocksPerStrip = 0;
    if (extentX) *extentX = 0;
    if (extentY) *extentY = 0;

    const UnitRect bounds = Bounds();
    const int64_t ex = static_cast<int64_t>(bounds.maxX) - bounds.minX;
    const int64_t ey = static_cast<int64_t>(bounds.maxY) - bounds.minY;
    if (extentX) *extentX = vellum::SaturateToUnit(ex);
    if (extentY) *extentY = vellum::SaturateToUnit(ey);
    // Sizes of zero or less come only from broken settings: no blocks rather than a division by zero.
    if (blockWidthUnits <= 0 || blockLengthUnits <= 0) return 0;

    const int perStrip = BlocksAlong(ex, blockLengthUnits);
    const int strips = BlocksAlong(ey, blockWidthUnits);
    if (stripCount) *stripCount = strips;
    if (blocksPerStrip) *blocksPerStrip = perStrip;
    return static_cast<int>(vellum::SaturateToUnit(static_cast<int64_t>(strips) * perStrip));
}

void CPolylineArray::ExtractBlock(int k, CPolylineArray& out, int32_t blockLengthUnits, int32_t blockWidthUnits,
                                  int blocksPerStrip) const
{
    if (blocksPerStrip <= 0 || k < 0) {
        out.Clear();
        return;
    }
    ExtractBlockAt(k / blocksPerStrip, k % blocksPerStrip, out, blockLengthUnits, blockWidthUnits);
}

void CPolylineArray::ExtractBlockAt(int strip, int block, CPolylineArray& out, int32_t blockLengthUnits,
                                    int32_t blockWidthUnits) const
{
    out.Clear();
    if (blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const Rect<float> region = BlockRegion(strip, block, blockLengthUnits, blockWidthUnits);
    for (const CPolyline& pl : polylines) pl.ClipToRect(region, out);
}
