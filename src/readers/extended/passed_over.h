#pragma once
// What the classic reading passes over in a drawing that the extended reading would draw, so the
// operator can be told to choose the extended reading.
#include <string>
#include <vector>

namespace vellum {

// Short names in the order first met: for HP-GL "PE", "SC", "PR", "arcs"; for DXF "LWPOLYLINE",
// "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "MTEXT", "INSERT" (an insert that moves, turns, scales or
// repeats its block). Empty when there is none or the file cannot be read. The file's kind is
// told by dxf, as the loader tells it by the extension.
std::vector<std::string> ClassicPassesOver(const std::string& path, bool dxf);

// Adds name unless it is there already, so the names stay in the order first met. The classic
// HP-GL reader notes them this way during its own pass (ReadContext::passedOver).
void NotePassedOver(std::vector<std::string>& names, const char* name);

// Whether an HP-GL SC whose parameters begin at text scales: with parameters it does, "SC;" alone
// turns scaling off. text ends with a zero byte at the latest.
bool HpglScalingOn(const char* text);

// The names joined with commas.
std::string JoinNames(const std::vector<std::string>& names);

} // namespace vellum
