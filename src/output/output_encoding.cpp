/*
 * Packs pen moves into compact or polyline-encoded plotter commands and maps encoding names to
 * values. A caller asks Fits, sends the list with Take when the answer is no, and then calls Add;
 * the point count decides whether Add opens a new command or extends the current one.
 */
#include "output/output_encoding.h"

#include <charconv>
#include <limits>

namespace vellum {

// On an unknown name out keeps its old value.
bool EncodingChoice::Parse(const std::string& name, OutputEncoding& out)
{
    for (OutputEncoding e : {OutputEncoding::kClassic, OutputEncoding::kCompact, OutputEncoding::kPolylineEncoded})
        if (name == Name(e)) {
            out = e;
            return true;
        }
    return false;
}

const char* EncodingChoice::Name(OutputEncoding encoding)
{
    switch (encoding) {
    case OutputEncoding::kCompact: return "compact";
    case OutputEncoding::kPolylineEncoded: return "pe";
    case OutputEncoding::kClassic: break;
    }
    return "classic";
}

bool PointListEncoder::Fits(bool penDown) const
{
    // An empty list has no pen state yet, so either state may start it.
    if (points == 0) return true;
    if (points >= kMaxPoints) return false;
    // A PE list carries the pen state of each pair; a PU or PD list only its own.
    return choice.encoding == OutputEncoding::kPolylineEncoded || penDown == listPenDown;
}

void PointListEncoder::AppendNumber(int64_t n)
{
    if (choice.encoding == OutputEncoding::kCompact) {
        // The longest 64-bit number takes 20 characters, so the conversion cannot run out of room.
        char digits[24];
        list.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
        return;
    }
    // The sign goes to the lowest bit; digits follow lowest first, the last one marked.
    uint64_t u = n < 0 ? (static_cast<uint64_t>(-(n + 1)) + 1) * 2 + 1 : static_cast<uint64_t>(n) * 2;
    const uint64_t base = choice.peBase == 32 ? 32 : 64;
    while (u >= base) {
        list.push_back(static_cast<char>(63 + u % base));
        u /= base;
    }
    list.push_back(static_cast<char>((base == 32 ? 95 : 191) + u));
}

bool PointListEncoder::MoveFits(int64_t dx, int64_t dy)
{
    const auto fits = [](int64_t d) {
        return d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max();
    };
    return fits(dx) && fits(dy);
}

bool PointListEncoder::Add(bool penDown, int64_t dx, int64_t dy)
{
    // Tested before the list is touched, so a refused move leaves it as it was.
    if (!MoveFits(dx, dy)) return false;
    if (choice.encoding == OutputEncoding::kCompact) {
        if (points == 0)
            list = penDown ? "PD" : "PU";
        else
            list.push_back(',');
        listPenDown = penDown;
        AppendNumber(dx);
        list.push_back(',');
        AppendNumber(dy);
    } else {
        if (points == 0) list = choice.peBase == 32 ? "PE7" : "PE";
        // The flag holds for one pair, so each pen-up pair carries its own.
        if (!penDown) list.push_back('<');
        AppendNumber(dx);
        AppendNumber(dy);
    }
    ++points;
    return true;
}

// Pen-down moves 10,-5 and 3,0 come out of a compact list as PD10,-5,3,0; with PR; in front if
// asked. Resetting the count makes the next Add write a new mnemonic.
std::string PointListEncoder::Take(bool enterRelative)
{
    std::string command = enterRelative ? "PR;" + list : list;
    command.push_back(';');
    list.clear();
    points = 0;
    return command;
}

} // namespace vellum
