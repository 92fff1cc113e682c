#include "preview/line_picture.h"

#include "model/clip.h"
#include "preview/view_detail.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The blocks along one axis, placed every step from 0 and step + 1 long (closed regions, so
// neighbours share an edge), limited to 0 .. count - 1.
class AxisBlocks {
public:
    AxisBlocks(int64_t step_, int count_) : step(step_), count(count_) {}

    // First and last block meeting [lo, hi]; first > last when none does.
    void Meeting(int64_t lo, int64_t hi, int& first, int& last)
    {
        // Most segments lie inside the block of the one before, clear of its neighbours.
        if (alone >= 0 && lo > aloneStart + 1 && hi < aloneStart + step) {
            first = last = alone;
            return;
        }
        first = static_cast<int>(std::max<int64_t>(0, -FloorDiv(-(lo - step - 1), step)));
        last = static_cast<int>(std::min<int64_t>(count - 1, FloorDiv(hi, step)));
        if (first == last) {
            alone = first;
            aloneStart = first * step;
        }
    }

private:
    int64_t step;
    int count;
    int alone = -1;
    int64_t aloneStart = 0;
};

} // namespace

namespace vellum {

LinePicture::LinePicture(int32_t grid_)
    : grid(std::max<int32_t>(grid_, 1)), cellsPerUnit(1.0 / grid), slots(size_t{1} << 12)
{}

int64_t LinePicture::Snap(double v) const { return static_cast<int64_t>(std::floor(v * cellsPerUnit + 0.5)); }

bool LinePicture::Hold(const Segment& s)
{
    if (2 * (held + 1) > slots.size()) {
        std::vector<Segment> old(2 * slots.size());
        old.swap(slots);
        held = 0;
        for (const Segment& o : old)
            if (!o.Free()) Hold(o);
    }
    uint64_t h = static_cast<uint64_t>(s.ax) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<uint64_t>(s.ay)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ static_cast<uint64_t>(s.bx)) * 0x94D049BB133111EBull;
    h = (h ^ static_cast<uint64_t>(s.by)) * 0x9E3779B97F4A7C15ull;
    const size_t mask = slots.size() - 1;
    for (size_t i = static_cast<size_t>(h >> 20) & mask;; i = (i + 1) & mask) {
        if (slots[i] == s) return false;
        if (slots[i].Free()) {
            slots[i] = s;
            ++held;
            return true;
        }
    }
}

void LinePicture::AddSegment(double ax, double ay, double bx, double by)
{
    Segment s{Snap(ax), Snap(ay), Snap(bx), Snap(by)};
    if (s.ax == s.bx && s.ay == s.by) return;
    // A segment and its reverse are the same line.
    if (std::tie(s.bx, s.by) < std::tie(s.ax, s.ay)) s = Segment{s.bx, s.by, s.ax, s.ay};
    if (!Hold(s)) return;
    for (int64_t c : {s.ax, s.ay, s.bx, s.by}) vertices.push_back(static_cast<float>(static_cast<double>(c) * grid));
}

LinePicture ThinnedPicture(const CPolylineArray& drawing, int32_t tolerance)
{
    LinePicture picture(tolerance);
    std::vector<PlotPoint> thinned;
    for (const CPolyline& polyline : drawing.Polylines()) {
        ThinPoints(polyline.Points(), tolerance, thinned);
        for (size_t i = 1; i < thinned.size(); ++i)
            picture.AddSegment(thinned[i - 1].x, thinned[i - 1].y, thinned[i].x, thinned[i].y);
    }
    return picture;
}

LinePicture LaidOutPicture(const CPolylineArray& drawing, const BlockGrid& grid, int32_t tolerance)
{
    LinePicture picture(tolerance);
    const int64_t length = grid.blockLengthUnits;
    const int64_t width = grid.blockWidthUnits;
    if (length <= 0 || width <= 0 || grid.blocksPerStrip <= 0 || grid.stripCount <= 0) return picture;

    AxisBlocks columns(length, grid.blocksPerStrip);
    AxisBlocks rows(width, grid.stripCount);
    std::vector<PlotPoint> thinned;
    for (const CPolyline& polyline : drawing.Polylines()) {
        ThinPoints(polyline.Points(), tolerance, thinned);
        for (size_t n = 1; n < thinned.size(); ++n) {
            const PlotPoint& a = thinned[n - 1];
            const PlotPoint& b = thinned[n];
            int firstBlock, lastBlock, firstStrip, lastStrip;
            columns.Meeting(std::min(a.x, b.x), std::max(a.x, b.x), firstBlock, lastBlock);
            rows.Meeting(std::min(a.y, b.y), std::max(a.y, b.y), firstStrip, lastStrip);
            // Along a strip the blocks lie where they were, so the pieces of a segment in its
            // neighbouring blocks join into one: snapped to a grid of two units or more, the cut
            // at a shared edge vanishes, and one cut for the whole run of blocks draws the same
            // as one for each (a segment across 95000 blocks costs one cut, not 95000).
            const int run = tolerance >= 2 ? lastBlock - firstBlock : 0;
            for (int i = firstStrip; i <= lastStrip; ++i) {
                for (int j = firstBlock; j <= lastBlock; j += run + 1) {
                    const float xmin = static_cast<float>(j * length);
                    const float xmax = static_cast<float>((j + run) * length + length + 1);
                    const float ymin = static_cast<float>(i * width);
                    const float ymax = static_cast<float>(i * width + width + 1);
                    float sx, sy, ex, ey;
                    if (!ClipSegment(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                     static_cast<float>(b.y), xmin, xmax, ymin, ymax, sx, sy, ex, ey))
                        continue;
                    // Strip i follows strip i - 1 along the paper.
                    const double dx = static_cast<double>(i) * grid.blocksPerStrip * length;
                    const double dy = -static_cast<double>(i) * width;
                    picture.AddSegment(sx + dx, sy + dy, ex + dx, ey + dy);
                }
            }
        }
    }
    return picture;
}

} // namespace vellum
