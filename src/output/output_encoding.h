#pragma once
// Shorter ways to tell an HP-GL plotter the same pen path, for lines where every byte costs time.
//
//   classic   PU<x>,<y>; PD<x>,<y>;   one absolute command per point (the default)
//   compact   PR;PD<dx>,<dy>,<dx>,<dy>,...;PA;   relative lists, one pen state per list
//   pe        PE<flags and numbers>;   HP-GL/2 polyline encoding of the relative moves: each
//             number n as (n < 0 ? -2n + 1 : 2n) in base 64 (bytes 63-126 for the lower digits,
//             191-254 for the last) or, on 7-bit lines, base 32 (63-94, then 95-126, after the
//             flag '7'); '<' before a pair lifts the pen for it.
//
// Every block starts with one absolute command to its first point, and ends back in absolute
// mode; deltas are taken between the rounded absolute positions, so the pen reaches exactly the
// points of the classic stream, and no error adds up. A plotter reads 32-bit numbers: a move
// whose delta does not fit in them goes as an absolute command too.
#include "model/plotter_dialect.h" // OutputEncoding, beside the languages that take each

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

struct EncodingChoice {
    OutputEncoding encoding = OutputEncoding::kClassic;
    int peBase = 64; // 64 for lines that pass 8 bits, 32 for 7-bit lines

    // "classic", "compact" or "pe"; false for anything else.
    static bool Parse(const std::string& name, OutputEncoding& out);
    static const char* Name(OutputEncoding encoding);
};

// Builds the commands of one encoded list of points at a time.
class PointListEncoder {
public:
    explicit PointListEncoder(EncodingChoice chosen) : choice(chosen) {}

    // Whether the point joins the list being built; false when the list must be sent first
    // (another pen state in a compact list, or the list is full).
    bool Fits(bool penDown) const;
    // Whether a move of dx, dy can be encoded: each delta must fit in 32 bits.
    static bool MoveFits(int64_t dx, int64_t dy);
    // Adds the move to the point dx, dy from the last one; false, and nothing added, for a move
    // that does not fit.
    bool Add(bool penDown, int64_t dx, int64_t dy);
    bool Empty() const { return points == 0; }
    // The finished command, and an empty list. enterRelative puts the compact list's "PR;" first.
    std::string Take(bool enterRelative);

    // Puts the plotter back in absolute mode after compact lists.
    static constexpr std::string_view kLeaveRelative = "PA;";

    // Bounds every command, so a retry or a cancel never waits on one long list.
    static constexpr int kMaxPoints = 32;

private:
    void AppendNumber(int64_t n);

    EncodingChoice choice;
    std::string list;
    int points = 0;
    bool listPenDown = false;
};

} // namespace vellum
