// Coordinates of every length and sign, with what may follow them, read as the reader's general
// "%d,%d" scan reads them, whether they take the reader's short way for plain numbers or not.
#include "readers/hpgl2reader.h"
#include "support/drawing_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A number of n digits that starts with seed's digit and never repeats a zero at its front.
std::string Digits(int n, int seed)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + (i == 0 ? 1 + seed % 9 : (seed * 7 + i * 3) % 10));
    return s;
}

// "%d" as the reader takes it: beyond 32 bits it saturates.
int Value(const std::string& number)
{
    const long long v = std::strtoll(number.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

TEST(CHPGL2Numbers, EveryLengthAndSignReadsAsItsValue)
{
    // What follows the pair: the end of the text, separators, dropped bytes of every height.
    const std::vector<std::string> endings = {"", ";", ",", "\n", "\xFA;", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF;"};
    for (int n = 1; n <= 12; ++n) {
        for (int m = 1; m <= 12; m += 3) {
            for (const char* xSign : {"", "-"}) {
                for (const std::string& ending : endings) {
                    const std::string x = xSign + Digits(n, n + m);
                    const std::string y = "-" + Digits(m, n * m);
                    const std::string text = "PU0,0;PD" + x + "," + y + ending;
                    CPolylineArray drawing;
                    CHPGL2(&drawing, ReadContext{}).ReadText(text.c_str());
                    const std::vector<PointList> expected = {{{0, 0}, {Value(x), Value(y)}}};
                    EXPECT_EQ(LinesOf(drawing), expected) << text;
                }
            }
        }
    }
}

} // namespace
