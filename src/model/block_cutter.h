#pragma once
// Cuts many print blocks out of one drawing. It measures every polyline once and lists, for each
// block, the polylines whose bounds reach it, so that cutting every block of a drawing looks at
// each polyline about once; the pieces are exactly those that clipping every polyline of the
// drawing to the block's region (clip.h) gives.
#include "model/polyline.h"

#include <functional>
#include <vector>

namespace vellum {

class BlockCutter {
public:
    BlockCutter(const CPolylineArray& drawing, int32_t blockLengthUnits, int32_t blockWidthUnits, int blocksPerStrip);
    ~BlockCutter();

    // Empties out, then appends the pieces of block k (strip k / blocksPerStrip, position
    // k % blocksPerStrip); none for a k or sizes out of range.
    void ExtractBlock(int k, CPolylineArray& out) const;

    // The pieces of every block of the first stripCount strips, polyline by polyline: take gets
    // block k and the pieces one polyline has in it, exactly those ExtractBlock(k) cuts of it, in
    // the drawing's order for each block. Each polyline is cut only in the blocks its bounds meet,
    // so the cost follows the blocks the polylines reach, not all blocks times all polylines.
    using PieceTaker = std::function<void(int k, CPolylineArray& pieces)>;
    void ForEachPiece(int stripCount, const PieceTaker& take) const;

private:
    // Lists the polylines of each block; leaves the lists empty for coordinates so far out that
    // the blocks' single-precision edges no longer part them (every block then looks at all).
    void IndexBlocks();

    const CPolylineArray& drawing;
    int32_t blockLengthUnits;
    int32_t blockWidthUnits;
    int blocksPerStrip;
    // Each polyline's bounds in single precision.
    std::vector<Rect<float>> boxes;
    // Block k's polylines, in drawing order: reaching[firstOfBlock[k], firstOfBlock[k + 1]).
    bool indexed = false;
    std::vector<uint32_t> firstOfBlock;
    std::vector<uint32_t> reaching;
};

} // namespace vellum
