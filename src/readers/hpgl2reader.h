#pragma once
// HP-GL/2 plot files into drawings. The subset it speaks:
//   PU x,y,...   pen up; only the last pair leaves a point (it starts the next polyline)
//   PD x,y,...   pen down; every pair extends the current polyline
//   PA x,y,...   absolute plotting with the pen as it is
//   LT n         line type: 0 to 6 dashed, no number = solid
//   LB text      label at the pen position, ended by the DT terminator (ETX at first) or ';'
//   DT c         label terminator
//   DI run,rise  label direction
//   IN           initialise: pen up, nothing else is reset
// Any other two letters are a command passed over with its parameters (PR, SC, IP, ...); those the
// extended reading would draw are named in the read context's passedOver when it asks for them.
// Coordinates are taken unchanged as drawing units; no scaling command is applied. A file is
// taken whole (mapped when it is large) and scanned once from start to end.
#include "model/polyline.h"
#include "readers/read_context.h"
#include "readers/read_limits.h"

#include <string>

namespace vellum {
class FileBuffer;
}

class CHPGL2 {
public:
    CHPGL2(CPolylineArray* target, const ReadContext& context);
    virtual ~CHPGL2() = default;

    // Appends the file's polylines to the target. False, adding nothing, when the path is empty
    // or the file cannot be read; false too, with the target emptied and the context's reason
    // given, when the file asks for more points than it may (see read_limits.h); true otherwise,
    // also for a file without drawing commands.
    bool Read(const std::string& path);
    // The same over text in memory; text must end with a zero byte, which ends the reading.
    bool ReadText(const char* text);

private:
    // Scan, given up with the reason when the file asks for too much.
    bool Refusable(const char* text, vellum::FileBuffer* file);
    void Scan(const char* text, vellum::FileBuffer* file);
    bool NextMnemonic(char& first, char& second);
    void SetTerminator();
    // A command only the extended reading draws: named when the context asks, then skipped.
    void PassOver(const char* name);
    // Moves the cursor past the current command's parameters: true at their end, false at the
    // end of the text. The commands read their parameters from the cursor before skipping them.
    bool SkipParameters();
    static bool NextPair(const char*& pos, int32_t& x, int32_t& y);
    void ReadLabel();
    void FlushPolyline();
    void AppendDashes(const CPolyline& line, float dashLength);
    void AddDash(PlotPoint start, PlotPoint end);
    void PenUp();
    void PenDown();
    void PlotAbsolute();
    void SetLineType();
    void SetDirection();
    void AddLabel();

    CPolylineArray* target;
    ReadContext context;
    vellum::PointBudget budget{0};

    const char* cursor = nullptr;
    int32_t penX = 0;
    int32_t penY = 0;
    bool penDown = false;
    char labelTerminator = 3;
    int lineType = 255;
    float labelRun = 1.0f;
    float labelRise = 0.0f;
    CPolyline current;
    std::string label;
};
