/*
 * Counts a drawing's print blocks and cuts single blocks out of it. A block number is split into a
 * strip and a position along it, BlockRegion turns that pair into a rectangle, and the polylines,
 * clipped to it in turn, append their pieces to out.
 */
#include "model/clip.h"
#include "model/plot_size.h"
#include "model/polyline.h"
#include "model/units.h"

#include <algorithm>
#include <limits>

using vellum::BlockRegion;
using vellum::Rect;

namespace {

int SaturateToInt(int64_t v) { return static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max())); }

} // namespace

int CPolylineArray::CountBlocks(int32_t blockWidthUnits, int32_t blockLengthUnits, int* stripCount, int* blocksPerStrip,
                                int32_t* extentX, int32_t* extentY) const
{
    const vellum::DrawingSize size = vellum::MeasureDrawing(*this, blockWidthUnits, blockLengthUnits);
    if (stripCount) *stripCount = SaturateToInt(size.stripCount);
    if (blocksPerStrip) *blocksPerStrip = SaturateToInt(size.blocksPerStrip);
    if (extentX) *extentX = vellum::SaturateToUnit(size.extentX);
    if (extentY) *extentY = vellum::SaturateToUnit(size.extentY);
    return SaturateToInt(size.blocks);
}

void CPolylineArray::ExtractBlock(int k, CPolylineArray& out, int32_t blockLengthUnits, int32_t blockWidthUnits,
                                  int blocksPerStrip) const
{
    // Tested before the division below, which must not meet a zero blocksPerStrip.
    if (blocksPerStrip <= 0 || k < 0) {
        out.Clear();
        return;
    }
    // With 3 blocks per strip, k = 7 gives strip 2, position 1.
    ExtractBlockAt(k / blocksPerStrip, k % blocksPerStrip, out, blockLengthUnits, blockWidthUnits);
}

void CPolylineArray::ExtractBlockAt(int strip, int block, CPolylineArray& out, int32_t blockLengthUnits,
                                    int32_t blockWidthUnits) const
{
    // out must be another array than this one, since it is emptied before the polylines are read.
    out.Clear();
    if (blockLengthUnits <= 0 || blockWidthUnits <= 0) return;
    const Rect<float> region = BlockRegion(strip, block, blockLengthUnits, blockWidthUnits);
    for (const CPolyline& pl : polylines) pl.ClipToRect(region, out);
}
