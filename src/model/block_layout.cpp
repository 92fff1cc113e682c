/*
 * Narrows MeasureDrawing's 64-bit figures to the fields of BlockLayout, ending large ones at the
 * type's limit instead of wrapping.
 */
#include "model/block_layout.h"

#include "model/plot_size.h"
#include "model/units.h"

#include <algorithm>
#include <limits>

namespace vellum {
namespace {

int SaturateToInt(int64_t v) { return static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max())); }

} // namespace

BlockLayout LayOutBlocks(const CPolylineArray& drawing, int32_t blockLengthUnits, int32_t blockWidthUnits)
{
    // MeasureDrawing takes the width before the length, the reverse of this function's own order;
    // the compiler would not notice a swap.
    const DrawingSize size = MeasureDrawing(drawing, blockWidthUnits, blockLengthUnits);
    BlockLayout layout;
    layout.blocks = SaturateToInt(size.blocks);
    layout.strips = SaturateToInt(size.stripCount);
    layout.blocksPerStrip = SaturateToInt(size.blocksPerStrip);
    layout.extentX = SaturateToUnit(size.extentX);
    layout.extentY = SaturateToUnit(size.extentY);
    return layout;
}

} // namespace vellum
