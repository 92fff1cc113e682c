#pragma once
// What a drawing file may ask of a read. A drawing may hold kPointsOverFile points and
// kPointsPerByte more for each byte of its file: far above any real marker (a polyline's point
// takes a few bytes of the file, a label's glyph a few dozen points for one or two bytes), yet a
// small file that asks for millions of dashes, arc chords or inserted copies is refused in
// bounded time and memory instead of being drawn. Each point costs the drawing 8 bytes, each
// polyline 24 more.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vellum {

// The fuzz build gives a smaller allowance (VELLUM_POINTS_OVER_FILE), so that an input that
// uses all of it stays within the fuzzers' time limit under the sanitizers.
#ifndef VELLUM_POINTS_OVER_FILE
#define VELLUM_POINTS_OVER_FILE (uint64_t{1} << 22)
#endif
constexpr uint64_t kPointsOverFile = VELLUM_POINTS_OVER_FILE;
constexpr uint64_t kPointsPerByte = 16;
// Blocks inserted into blocks nest at most this deep.
constexpr int kMaxNesting = 16;

// How the number of points a file asks for is known: exactly (a count it states), or as a bound.
enum class Asked {
    kExactly,
    kAtLeast,
    kMoreThan
};

// Why a read was given up: the file asks for too many points, or nests its blocks too deep.
struct ReadRefusal {
    enum class Kind {
        kNone,
        kTooLarge,
        kTooDeep
    };
    Kind kind = Kind::kNone;
    uint64_t points = 0; // too large: what the file asks for
    Asked asked = Asked::kExactly;

    explicit operator bool() const { return kind != Kind::kNone; }
};

ReadRefusal TooLarge(uint64_t points, Asked asked = Asked::kExactly);
ReadRefusal TooDeep();
// "too large: the file asks for N points" ("at least N", "more than N"), "nested deeper than 16";
// empty for no refusal.
std::string RefusalText(const ReadRefusal& refusal);

// Thrown inside a reader that gives the file up; the reader hands the refusal to its caller.
class ReadRefused : public std::runtime_error {
public:
    explicit ReadRefused(const ReadRefusal& why) : std::runtime_error(RefusalText(why)), refusal(why) {}
    ReadRefusal refusal;
};

// The points a read has left to draw.
class PointBudget {
public:
    explicit PointBudget(uint64_t fileBytes) : total(kPointsOverFile + kPointsPerByte * fileBytes), left(total) {}

    // Takes count points; throws ReadRefused when the drawing would grow beyond its budget.
    void Spend(uint64_t count)
    {
        if (count > left) Refuse();
        left -= count;
    }
    // Throws, taking nothing, when count points more would not fit.
    void Check(uint64_t count) const
    {
        if (count > left) Refuse();
    }
    uint64_t Left() const { return left; }

private:
    [[noreturn]] void Refuse() const;

    uint64_t total;
    uint64_t left;
};

} // namespace vellum
