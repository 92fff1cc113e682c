#include "model/polyline.h"

#include "model/units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

using vellum::PointSpan;
using vellum::RotatePointBy;
using vellum::RoundToUnit;
using vellum::SaturateToUnit;
using vellum::UnitRect;

namespace {

// Arrays from 2 MB up (points, polylines) are mapped straight from the system with huge-page
// advice: a marker of ten million points then costs dozens of page faults, not twenty thousand.
constexpr size_t kHugeBytes = size_t{2} << 20;
// Point blocks double from the first up to the last size; a larger polyline gets a block of
// its own size.
constexpr size_t kFirstBlockPoints = 64;
constexpr size_t kLastBlockPoints = size_t{2} << 20; // 16 MB
// A drawing appended with at least this many points hands over its blocks instead of its points.
constexpr size_t kAdoptFrom = size_t{64} << 10;

void* AllocateBytes(size_t bytes)
{
    if (bytes >= kHugeBytes) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);
        return p;
    }
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeBytes(void* p, size_t bytes)
{
    if (!p) return;
    if (bytes >= kHugeBytes)
        ::munmap(p, bytes);
    else
        std::free(p);
}

} // namespace

CPolyline::CPolyline(const CPolyline& other)
{
    if (other.points.count == 0) return;
    Grow(other.points.count);
    std::memcpy(points.first, other.points.first, other.points.count * sizeof(PlotPoint));
    points.count = other.points.count;
}

CPolyline::CPolyline(CPolyline&& other) noexcept
{
    if (other.points.Borrowed()) {
        // Points in another drawing's blocks are copied: that drawing may go before this polyline.
        // A copy can fail only for want of memory, as the move of a vector never does; that
        // ends the program, as running out of memory anywhere else would.
        *this = static_cast<const CPolyline&>(other);
        return;
    }
    points = other.points;
    other.points = Store{};
}

CPolyline& CPolyline::operator=(const CPolyline& other)
{
    if (this == &other) return *this;
    Clear();
    if (other.points.count == 0) return *this;
    if (points.room < other.points.count) Grow(other.points.count);
    std::memcpy(points.first, other.points.first, other.points.count * sizeof(PlotPoint));
    points.count = other.points.count;
    return *this;
}

CPolyline& CPolyline::operator=(CPolyline&& other) noexcept
{
    if (this == &other) return *this;
    if (other.points.Borrowed()) return *this = static_cast<const CPolyline&>(other);
    ReleaseOwn();
    points = other.points;
    other.points = Store{};
    return *this;
}

CPolyline::~CPolyline() { ReleaseOwn(); }

void CPolyline::ReleaseOwn()
{
    if (points.room != 0) FreeBytes(points.first, points.room * sizeof(PlotPoint));
    points = Store{};
}

void CPolyline::Clear()
{
    // Borrowed points are let go; an array of the polyline's own keeps its room for reuse.
    if (points.room == 0) points.first = nullptr;
    points.count = 0;
}

void CPolyline::Reserve(size_t count)
{
    if (count > points.room) Grow(count);
}

void CPolyline::Grow(size_t count)
{
    constexpr size_t kMaxPoints = std::numeric_limits<uint32_t>::max();
    if (count > kMaxPoints) throw std::bad_alloc();
    size_t room = std::max<size_t>({count, size_t{2} * points.room, 4});
    if (room > kMaxPoints) room = kMaxPoints;
    PlotPoint* grown;
    const bool small = points.room * sizeof(PlotPoint) < kHugeBytes && room * sizeof(PlotPoint) < kHugeBytes;
    if (points.room != 0 && small) {
        grown = static_cast<PlotPoint*>(std::realloc(points.first, room * sizeof(PlotPoint)));
        if (!grown) throw std::bad_alloc();
    } else {
        grown = static_cast<PlotPoint*>(AllocateBytes(room * sizeof(PlotPoint)));
        if (points.count != 0) std::memcpy(grown, points.first, points.count * sizeof(PlotPoint));
        if (points.room != 0) FreeBytes(points.first, points.room * sizeof(PlotPoint));
    }
    points.first = grown;
    points.room = static_cast<uint32_t>(room);
}

bool CPolyline::GetPoint(int index, int32_t& x, int32_t& y) const
{
    if (index < 0 || index >= GetCount()) {
        x = y = 0;
        return false;
    }
    x = points[index].x;
    y = points[index].y;
    return true;
}

bool CPolyline::SetPoint(int index, int32_t x, int32_t y)
{
    if (index < 0 || index >= GetCount()) return false;
    points[index] = PlotPoint{x, y};
    return true;
}

namespace {

// Bounds of many points: built for the plain instruction set and, where the processor has them,
// for the ones with vector minima and maxima, picked when the program starts. Without those the
// comparisons take three times as long as reading the points from memory.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLUM_VECTOR_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define VELLUM_VECTOR_CLONES
#endif

// The running bounds are kept x and y alternating as the points lie in memory, four points to a
// register and two registers side by side, so that no chain of comparisons holds the processor
// up. n is at least one round of points; b holds the bounds of the first point on entry.
VELLUM_VECTOR_CLONES
size_t WideBounds(const PlotPoint* p, size_t n, int32_t b[4])
{
    typedef int32_t Lanes __attribute__((vector_size(32)));
    constexpr size_t kRound = 8; // points per round
    const Lanes first = {b[0], b[1], b[0], b[1], b[0], b[1], b[0], b[1]};
    Lanes low[2] = {first, first};
    Lanes high[2] = {first, first};
    size_t i = 0;
    for (; i + kRound <= n; i += kRound) {
        for (int k = 0; k < 2; ++k) {
            Lanes v;
            std::memcpy(&v, p + i + 4 * k, sizeof v);
            low[k] = v < low[k] ? v : low[k];
            high[k] = v > high[k] ? v : high[k];
        }
    }
    for (int k = 0; k < 2; ++k) {
        for (int lane = 0; lane < 8; lane += 2) {
            b[0] = std::min(b[0], low[k][lane]);
            b[1] = std::min(b[1], low[k][lane + 1]);
            b[2] = std::max(b[2], high[k][lane]);
            b[3] = std::max(b[3], high[k][lane + 1]);
        }
    }
    return i;
}

} // namespace

UnitRect CPolyline::Bounds() const
{
    const size_t n = points.count;
    if (n == 0) return UnitRect{};
    // Worked out in locals: a result held in memory as the loop goes would be stored and loaded
    // again on every point, as it might alias the points.
    const PlotPoint* p = points.first;
    int32_t b[4] = {p[0].x, p[0].y, p[0].x, p[0].y};
    // Short polylines (text strokes, DXF lines) would only pay for setting up the wide loop.
    size_t i = n >= 64 ? WideBounds(p, n, b) : 1;
    for (; i < n; ++i) {
        b[0] = std::min(b[0], p[i].x);
        b[1] = std::min(b[1], p[i].y);
        b[2] = std::max(b[2], p[i].x);
        b[3] = std::max(b[3], p[i].y);
    }
    return UnitRect{b[0], b[1], b[2], b[3]};
}

namespace {

// a + b saturated, without a branch, so that a loop of them becomes vector code: the sum
// overflowed when its sign differs from the signs of both a and b.
inline int32_t SaturatedSum(int32_t a, int32_t b, int32_t saturated)
{
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    const uint32_t sum = ua + ub;
    const auto overflow = static_cast<uint32_t>(static_cast<int32_t>((ua ^ sum) & (ub ^ sum)) >> 31);
    return static_cast<int32_t>((sum & ~overflow) | (static_cast<uint32_t>(saturated) & overflow));
}

} // namespace

void CPolyline::Translate(int32_t dx, int32_t dy)
{
    // Where a sum overflows it can only have gone past the end the offset points to.
    const int32_t limitX = dx > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    const int32_t limitY = dy > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    PlotPoint* p = points.first;
    for (size_t i = 0; i < points.count; ++i) {
        p[i].x = SaturatedSum(p[i].x, dx, limitX);
        p[i].y = SaturatedSum(p[i].y, dy, limitY);
    }
}

void CPolyline::Rotate(float angle, int32_t cx, int32_t cy)
{
    const float radians = static_cast<float>(angle * 0.017453292519943295);
    const float fcx = static_cast<float>(cx);
    const float fcy = static_cast<float>(cy);
    const double c = std::cos(static_cast<double>(radians));
    const double s = std::sin(static_cast<double>(radians));
    for (uint32_t i = 0; i < points.count; ++i) {
        PlotPoint& p = points[i];
        float x = static_cast<float>(p.x);
        float y = static_cast<float>(p.y);
        RotatePointBy(x, y, c, s, fcx, fcy);
        p.x = RoundToUnit(x);
        p.y = RoundToUnit(y);
    }
}

PlotPoint* CPolylineArray::PointBlocks::Take(size_t count)
{
    if (count > left) NewBlock(std::max(count, nextRoom));
    PlotPoint* taken = next;
    next += count;
    left -= count;
    return taken;
}

void CPolylineArray::PointBlocks::Expect(size_t count)
{
    if (count > left) NewBlock(count);
}

void CPolylineArray::PointBlocks::NewBlock(size_t room)
{
    room = std::max(room, kFirstBlockPoints);
    blocks.reserve(blocks.size() + 1);
    Block block{static_cast<PlotPoint*>(AllocateBytes(room * sizeof(PlotPoint))), room};
    blocks.push_back(block);
    next = block.base;
    left = room;
    nextRoom = std::min(std::max(nextRoom, room) * 2, kLastBlockPoints);
}

void CPolylineArray::PointBlocks::Adopt(PointBlocks& other)
{
    if (other.blocks.empty()) return;
    if (blocks.empty()) {
        Swap(other);
        return;
    }
    // The blocks taken over count as full; the block being filled stays the last one.
    blocks.insert(blocks.end() - 1, other.blocks.begin(), other.blocks.end());
    nextRoom = std::max(nextRoom, other.nextRoom);
    other.blocks.clear();
    other.next = nullptr;
    other.left = 0;
    other.nextRoom = 0;
}

void CPolylineArray::PointBlocks::Swap(PointBlocks& other) noexcept
{
    blocks.swap(other.blocks);
    std::swap(next, other.next);
    std::swap(left, other.left);
    std::swap(nextRoom, other.nextRoom);
}

void CPolylineArray::PointBlocks::Release()
{
    for (const Block& b : blocks) FreeBytes(b.base, b.room * sizeof(PlotPoint));
    blocks.clear();
    next = nullptr;
    left = 0;
    nextRoom = 0;
}

CPolylineArray::CPolylineArray(const CPolylineArray& other) { *this = other; }

CPolylineArray::CPolylineArray(CPolylineArray&& other) noexcept
{
    std::swap(polylines.items, other.polylines.items);
    std::swap(polylines.count, other.polylines.count);
    std::swap(polylines.room, other.polylines.room);
    blocks.Swap(other.blocks);
}

CPolylineArray& CPolylineArray::operator=(const CPolylineArray& other)
{
    if (this == &other) return *this;
    Clear();
    Reserve(other.polylines.count);
    // One block for all the points of the copy.
    size_t total = 0;
    for (const CPolyline& pl : other.polylines) total += pl.points.count;
    blocks.Expect(total);
    for (const CPolyline& pl : other.polylines) AddPoints(pl.Points());
    return *this;
}

CPolylineArray& CPolylineArray::operator=(CPolylineArray&& other) noexcept
{
    if (this == &other) return *this;
    Clear();
    std::swap(polylines.items, other.polylines.items);
    std::swap(polylines.count, other.polylines.count);
    std::swap(polylines.room, other.polylines.room);
    blocks.Swap(other.blocks);
    return *this;
}

CPolylineArray::~CPolylineArray()
{
    Clear();
    FreeBytes(polylines.items, polylines.room * sizeof(CPolyline));
}

void CPolylineArray::Reserve(size_t count)
{
    if (count <= polylines.room) return;
    const size_t room = std::max({count, polylines.room * 2, size_t{16}});
    auto* grown = static_cast<CPolyline*>(AllocateBytes(room * sizeof(CPolyline)));
    // The polylines move over as they are: points borrowed from the blocks stay borrowed.
    for (size_t i = 0; i < polylines.count; ++i) {
        CPolyline& from = polylines.items[i];
        CPolyline* to = new (grown + i) CPolyline();
        to->points = from.points;
        from.points = CPolyline::Store{};
        from.~CPolyline();
    }
    FreeBytes(polylines.items, polylines.room * sizeof(CPolyline));
    polylines.items = grown;
    polylines.room = room;
}

CPolyline& CPolylineArray::Push()
{
    if (polylines.count == polylines.room) Reserve(polylines.count + 1);
    CPolyline* added = new (polylines.items + polylines.count) CPolyline();
    ++polylines.count;
    return *added;
}

int CPolylineArray::AddPoints(PointSpan points)
{
    if (points.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    PlotPoint* to = points.empty() ? nullptr : blocks.Take(points.size());
    CPolyline& added = Push();
    if (to) {
        std::memcpy(to, points.data(), points.size() * sizeof(PlotPoint));
        added.points.first = to;
        added.points.count = static_cast<uint32_t>(points.size());
    }
    return GetCount() - 1;
}

int CPolylineArray::Add(const CPolyline& polyline) { return AddPoints(polyline.Points()); }

int CPolylineArray::Add(CPolyline&& polyline)
{
    if (polyline.points.Borrowed()) return AddPoints(polyline.Points());
    CPolyline& added = Push();
    added.points = polyline.points;
    polyline.points = CPolyline::Store{};
    return GetCount() - 1;
}

void CPolylineArray::Append(CPolylineArray&& from)
{
    if (&from == this) return;
    if (polylines.count == 0) {
        *this = std::move(from);
        return;
    }
    Reserve(polylines.count + from.polylines.count);
    size_t fromPoints = 0;
    for (const CPolyline& p : from.polylines) fromPoints += p.points.Borrowed() ? p.points.count : 0;
    if (fromPoints < kAdoptFrom) {
        // A few points, as a text's strokes: copied, so that a block of which they use a little
        // is not kept for them.
        for (CPolyline& p : from.polylines) {
            if (p.points.Borrowed()) {
                AddPoints(p.Points());
            } else {
                CPolyline& added = Push();
                added.points = p.points;
                p.points = CPolyline::Store{};
            }
        }
    } else {
        // The polylines move over with the blocks that hold their points: nothing is copied.
        blocks.Adopt(from.blocks);
        for (CPolyline& p : from.polylines) {
            CPolyline& added = Push();
            added.points = p.points;
            p.points = CPolyline::Store{};
        }
    }
    from.Clear();
}

void CPolylineArray::Clear()
{
    for (CPolyline& p : polylines) p.~CPolyline();
    polylines.count = 0;
    blocks.Release();
}

bool CPolylineArray::GetPolyline(int index, CPolyline& polyline) const
{
    polyline.Clear();
    if (index < 0 || index >= GetCount()) return false;
    polyline = polylines[static_cast<size_t>(index)];
    return true;
}

UnitRect CPolylineArray::Bounds() const
{
    if (polylines.empty()) return UnitRect{};
    UnitRect bounds = polylines.front().Bounds();
    for (size_t i = 1; i < polylines.size(); ++i) bounds = Union(bounds, polylines[i].Bounds());
    return bounds;
}

void CPolylineArray::Translate(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    for (CPolyline& pl : polylines) pl.Translate(dx, dy);
}

void CPolylineArray::Rotate(float angle)
{
    for (CPolyline& pl : polylines) pl.Rotate(angle, 0, 0);
}

namespace {

// A drawing wider or taller than this cannot lie at the origin in 32-bit coordinates.
constexpr int64_t kMaxExtent = std::numeric_limits<int32_t>::max();

} // namespace

void CPolylineArray::Mirror()
{
    if (polylines.empty()) return;
    const UnitRect bounds = Bounds();
    // y becomes maxY - y, from 0 up to the height. A drawing taller than 32 bits hold is flipped
    // within its own range instead, so that it keeps its true height (and is refused for it)
    // rather than being squeezed against the largest coordinate.
    const int64_t top = static_cast<int64_t>(bounds.maxY) - bounds.minY > kMaxExtent
                            ? static_cast<int64_t>(bounds.maxY) + bounds.minY
                            : bounds.maxY;
    for (CPolyline& pl : polylines) {
        for (int i = 0; i < pl.GetCount(); ++i) {
            int32_t x, y;
            pl.GetPoint(i, x, y);
            pl.SetPoint(i, x, SaturateToUnit(top - y));
        }
    }
}

void CPolylineArray::MoveToOrigin()
{
    if (polylines.empty()) return;
    const UnitRect bounds = Bounds();
    if (bounds.minX == 0 && bounds.minY == 0) return;
    // One that cannot lie at the origin stays where it is, its extents whole, to be refused for them.
    if (static_cast<int64_t>(bounds.maxX) - bounds.minX > kMaxExtent ||
        static_cast<int64_t>(bounds.maxY) - bounds.minY > kMaxExtent)
        return;
    const int64_t dx = -static_cast<int64_t>(bounds.minX);
    const int64_t dy = -static_cast<int64_t>(bounds.minY);
    if (dx > kMaxExtent || dy > kMaxExtent) {
        // An offset of 2^31 is one past what 32 bits hold: the move goes in two halves, and each
        // point passes only between where it was and where it goes.
        Translate(static_cast<int32_t>(dx / 2), static_cast<int32_t>(dy / 2));
        Translate(static_cast<int32_t>(dx - dx / 2), static_cast<int32_t>(dy - dy / 2));
        return;
    }
    Translate(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
}
