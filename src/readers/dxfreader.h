#pragma once
// DXF drawings into drawings. A line scanner, not a section parser: every line whose first word
// is one of these starts an entity, read from the groups (code line, value line) that follow:
//   LINE      groups 10, 20, 11, 21 in that order -> a two-point polyline
//   POLYLINE  header group 70 (1 = closed), then VERTEX records (10, 20) up to SEQEND
//   TEXT      groups 1 (text), 10, 20 (insertion), 40 (height), 50 (rotation) up to the next 0
// Coordinates are millimetres, converted with the resolution of the read context. Lines are
// taken in pieces of at most 255 characters; CR LF line ends read as LF.
#include "model/polyline.h"
#include "readers/read_context.h"
#include "readers/read_limits.h"

#include <cstddef>
#include <string>

class CDXF {
public:
    CDXF(CPolylineArray* target, const ReadContext& context);
    virtual ~CDXF() = default;

    // Appends the file's entities to the target. False, adding nothing, when the path is empty or
    // the file cannot be read; false too, with the target emptied and the context's refusal set,
    // when its texts ask for more points than it may (see read_limits.h); true otherwise, also
    // when it holds no entity that is read.
    bool Read(const std::string& path);
    // The same over text in memory.
    bool ReadText(const char* text, size_t size);

private:
    struct Line {
        const char* begin;
        const char* end;
    };

    bool NextLine(Line& line);
    bool ReadCode(int& code);
    bool FindGroup(int code, float& value);
    void ReadLineEntity();
    void ReadPolylineEntity();
    void ReadTextEntity();
    float ToDrawingUnits(float millimetres) const;
    void AddText(int32_t x, int32_t y, const std::string& text, int32_t height, float angle);

    CPolylineArray* target;
    ReadContext context;
    const char* pos = nullptr;
    const char* end = nullptr;
    CPolyline vertices; // the POLYLINE entity being read
    vellum::PointBudget budget{0};
};
