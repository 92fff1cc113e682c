#pragma once
// Drawings: integer polylines in drawing units (1/resolution inch), X along the paper, Y across it.
#include <cstdint>
#include <string>
#include <vector>

class CPlotter;
class CPolylineArray;
struct ClipRect;
struct ReadContext;

struct PlotPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PlotPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const PlotPoint& o) const { return !(*this == o); }
};

// An ordered run of points, held by value in one contiguous array.
class CPolyline {
public:
    CPolyline() = default;
    CPolyline(const CPolyline&) = default;
    CPolyline(CPolyline&&) noexcept = default;
    CPolyline& operator=(const CPolyline&) = default;
    CPolyline& operator=(CPolyline&&) noexcept = default;
    virtual ~CPolyline() = default;

    // Appends (x, y) unless it equals the last point; returns the index of the last point.
    int AddPoint(int32_t x, int32_t y);
    void Clear() { points.clear(); }
    int GetCount() const { return static_cast<int>(points.size()); }
    bool GetPoint(int index, int32_t& x, int32_t& y) const;
    bool SetPoint(int index, int32_t x, int32_t y);
    void GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
    void Translate(int32_t dx, int32_t dy);
    // Turns every point by angle degrees (counter-clockwise) about (cx, cy).
    void Rotate(float angle, int32_t cx, int32_t cy);
    // Appends to out the pieces of this polyline inside the closed rectangle.
    void ClipToRect(const ClipRect& rect, CPolylineArray& out) const;
    // Sends the first point as a move and the rest as draws (output layer).
    void Plot(CPlotter& plotter) const;
    // One OpenGL line strip; defined by the preview layer, which links OpenGL.
    void Draw() const;

    void Reserve(size_t count) { points.reserve(count); }
    const std::vector<PlotPoint>& Points() const { return points; }

private:
    std::vector<PlotPoint> points;
};

// A drawing: an ordered list of polylines. Add stores copies.
class CPolylineArray {
public:
    CPolylineArray() = default;
    CPolylineArray(const CPolylineArray&) = default;
    CPolylineArray(CPolylineArray&&) noexcept = default;
    CPolylineArray& operator=(const CPolylineArray&) = default;
    CPolylineArray& operator=(CPolylineArray&&) noexcept = default;
    virtual ~CPolylineArray() = default;

    int Add(const CPolyline& polyline);
    int Add(CPolyline&& polyline);
    // Moves every polyline of from to the end, in order, and leaves from empty.
    void Append(CPolylineArray&& from);
    void Clear() { polylines.clear(); }
    int GetCount() const { return static_cast<int>(polylines.size()); }
    // Empties polyline, then copies the one at index into it when index is in range.
    bool GetPolyline(int index, CPolyline& polyline) const;
    void GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
    void Translate(int32_t dx, int32_t dy);
    // Turns the drawing by angle degrees about (0, 0).
    void Rotate(float angle);
    // Flips top to bottom: y becomes maxY - y.
    void Mirror();
    void MoveToOrigin();
    void Draw() const;
    void Plot(CPlotter& plotter) const;

    // 0: no such file (or a folder), 1: a DXF file by its extension, 2: any other file.
    static int GetFileKind(const std::string& path);
    // Empties the drawing and reads the file with the reader its kind calls for.
    bool Load(const std::string& path, const ReadContext& context);

    // Print blocks; each result place may be null. Returns strips x blocks per strip.
    int CountBlocks(int32_t blockWidthUnits, int32_t blockLengthUnits, int* stripCount,
                    int* blocksPerStrip, int32_t* extentX, int32_t* extentY) const;
    void ExtractBlock(int k, CPolylineArray& out, int32_t blockLengthUnits, int32_t blockWidthUnits,
                      int blocksPerStrip) const;
    void ExtractBlockAt(int strip, int block, CPolylineArray& out, int32_t blockLengthUnits,
                        int32_t blockWidthUnits) const;

    const std::vector<CPolyline>& Polylines() const { return polylines; }
    std::vector<CPolyline>& Polylines() { return polylines; }

private:
    std::vector<CPolyline> polylines;
};

// Geometry shared by the block cutter and the HP-GL reader (single precision).
float Distance(float x1, float y1, float x2, float y2);
void UnitDirection(float x1, float y1, float x2, float y2, float& ux, float& uy);
double DirectionAngle(float x1, float y1, float x2, float y2, bool inDegrees);
void RotatePoint(float& x, float& y, float angle, float cx, float cy);
// The same with the cosine and sine of the angle worked out once, for turning many points.
void RotatePointBy(float& x, float& y, double c, double s, float cx, float cy);
