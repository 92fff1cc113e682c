#pragma once
// Drawings: integer polylines in drawing units (1/resolution inch), X along the paper, Y across it.
#include "model/rect.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class CPolylineArray;

struct PlotPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PlotPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const PlotPoint& o) const { return !(*this == o); }
};

namespace vellum {

// A read-only run of points lying one after the other in memory: how a polyline shows its points.
class PointSpan {
public:
    PointSpan() = default;
    PointSpan(const PlotPoint* data, size_t size) : first(data), count(size) {}
    PointSpan(const std::vector<PlotPoint>& points) : first(points.data()), count(points.size()) {}
    // Points written out in a call; the list lives until the call returns, so keep no such span.
    PointSpan(std::initializer_list<PlotPoint> points) : PointSpan(points.begin(), points.size()) {}

    const PlotPoint* begin() const { return first; }
    const PlotPoint* end() const { return first + count; }
    const PlotPoint* data() const { return first; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const PlotPoint& operator[](size_t i) const { return first[i]; }
    const PlotPoint& front() const { return first[0]; }
    const PlotPoint& back() const { return first[count - 1]; }
    // A copy of the points, for code that keeps them as a vector of its own.
    operator std::vector<PlotPoint>() const { return std::vector<PlotPoint>(begin(), end()); }

private:
    const PlotPoint* first = nullptr;
    size_t count = 0;
};

} // namespace vellum

// An ordered run of points in one contiguous array. A polyline on its own owns that array; one
// in a drawing has its points in the drawing's point blocks (see CPolylineArray) until it grows.
class CPolyline {
public:
    CPolyline() = default;
    CPolyline(const CPolyline& other);
    CPolyline(CPolyline&& other) noexcept;
    CPolyline& operator=(const CPolyline& other);
    CPolyline& operator=(CPolyline&& other) noexcept;
    ~CPolyline();

    // Appends (x, y) unless it equals the last point; returns the index of the last point.
    int AddPoint(int32_t x, int32_t y)
    {
        const uint32_t n = points.count;
        if (n != 0 && points.first[n - 1].x == x && points.first[n - 1].y == y) return static_cast<int>(n - 1);
        if (n >= points.room) Grow(static_cast<size_t>(n) + 1);
        points.first[n] = PlotPoint{x, y};
        points.count = n + 1;
        return static_cast<int>(n);
    }
    void Clear();
    int GetCount() const { return static_cast<int>(points.count); }
    bool GetPoint(int index, int32_t& x, int32_t& y) const;
    bool SetPoint(int index, int32_t x, int32_t y);
    vellum::UnitRect Bounds() const;
    void Translate(int32_t dx, int32_t dy);
    // Turns every point by angle degrees (counter-clockwise) about (cx, cy).
    void Rotate(float angle, int32_t cx, int32_t cy);
    // Appends to out the pieces of this polyline inside the closed region (see clip.h).
    void ClipToRect(const vellum::Rect<float>& region, CPolylineArray& out) const;

    void Reserve(size_t count);
    vellum::PointSpan Points() const { return vellum::PointSpan(points.first, points.count); }

private:
    friend class CPolylineArray;

    // The points: room is the size of the polyline's own array; a room of 0 with points means
    // they lie in a drawing's point blocks, which the polyline neither grows nor frees.
    struct Store {
        PlotPoint* first = nullptr;
        uint32_t count = 0;
        uint32_t room = 0;

        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const PlotPoint* data() const { return first; }
        PlotPoint& operator[](size_t i) { return first[i]; }
        const PlotPoint& operator[](size_t i) const { return first[i]; }
        const PlotPoint& back() const { return first[count - 1]; }
        bool Borrowed() const { return room == 0 && first != nullptr; }
    };

    // Makes room for at least count points in an array of the polyline's own.
    void Grow(size_t count);
    void ReleaseOwn();

    Store points;
};

namespace vellum {

// The polylines of a drawing in order: counted, indexed and iterated like an array. Only the
// drawing adds and removes them.
class CPolylineList {
public:
    CPolylineList() = default;
    CPolylineList(const CPolylineList&) = delete;
    CPolylineList& operator=(const CPolylineList&) = delete;

    CPolyline* begin() { return items; }
    CPolyline* end() { return items + count; }
    const CPolyline* begin() const { return items; }
    const CPolyline* end() const { return items + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    CPolyline& operator[](size_t i) { return items[i]; }
    const CPolyline& operator[](size_t i) const { return items[i]; }
    CPolyline& front() { return items[0]; }
    const CPolyline& front() const { return items[0]; }
    CPolyline& back() { return items[count - 1]; }
    const CPolyline& back() const { return items[count - 1]; }

private:
    friend class ::CPolylineArray;
    CPolyline* items = nullptr;
    size_t count = 0;
    size_t room = 0;
};

} // namespace vellum

// A drawing: an ordered list of polylines. Add stores copies. The points of the polylines it
// stores lie in a few large blocks of its own, filled one after the other, so that a drawing of
// millions of points costs a few allocations rather than one per polyline, and is freed at once.
class CPolylineArray {
public:
    CPolylineArray() = default;
    CPolylineArray(const CPolylineArray& other);
    CPolylineArray(CPolylineArray&& other) noexcept;
    CPolylineArray& operator=(const CPolylineArray& other);
    CPolylineArray& operator=(CPolylineArray&& other) noexcept;
    ~CPolylineArray();

    int Add(const CPolyline& polyline);
    // Takes over the polyline's own array instead of copying it.
    int Add(CPolyline&& polyline);
    // Appends a polyline of the given points, as they are (no repeats are dropped).
    int AddPoints(vellum::PointSpan points);
    // Moves every polyline of from to the end, in order, and leaves from empty.
    void Append(CPolylineArray&& from);
    void Clear();
    int GetCount() const { return static_cast<int>(polylines.count); }
    // Empties polyline, then copies the one at index into it when index is in range.
    bool GetPolyline(int index, CPolyline& polyline) const;
    vellum::UnitRect Bounds() const;
    void Translate(int32_t dx, int32_t dy);
    // Turns the drawing by angle degrees about (0, 0).
    void Rotate(float angle);
    // Flips top to bottom: y becomes maxY - y.
    void Mirror();
    void MoveToOrigin();

    const vellum::CPolylineList& Polylines() const { return polylines; }
    vellum::CPolylineList& Polylines() { return polylines; }

private:
    // Point blocks: each new block twice the size of the one before, up to a limit; the large
    // ones come straight from the system with huge-page advice, since touching a drawing's
    // memory page by page for the first time costs more than filling it.
    class PointBlocks {
    public:
        PointBlocks() = default;
        PointBlocks(const PointBlocks&) = delete;
        PointBlocks& operator=(const PointBlocks&) = delete;
        ~PointBlocks() { Release(); }

        PlotPoint* Take(size_t count);
        // Starts a block of at least count points, so that the next takes fill it.
        void Expect(size_t count);
        // Keeps other's blocks alive with these (the points stay where they are).
        void Adopt(PointBlocks& other);
        void Swap(PointBlocks& other) noexcept;
        void Release();

    private:
        struct Block {
            PlotPoint* base;
            size_t room;
        };
        void NewBlock(size_t room);

        std::vector<Block> blocks;
        PlotPoint* next = nullptr;
        size_t left = 0;
        size_t nextRoom = 0;
    };

    CPolyline& Push();
    void Reserve(size_t count);

    vellum::CPolylineList polylines;
    PointBlocks blocks;
};

// Geometry shared by the block cutter and the HP-GL reader (single precision).
float Distance(float x1, float y1, float x2, float y2);
void UnitDirection(float x1, float y1, float x2, float y2, float& ux, float& uy);
double DirectionAngle(float x1, float y1, float x2, float y2, bool inDegrees);
void RotatePoint(float& x, float& y, float angle, float cx, float cy);

namespace vellum {

// The same with the cosine and sine of the angle worked out once, for turning many points.
void RotatePointBy(float& x, float& y, double c, double s, float cx, float cy);

} // namespace vellum
