// Encoded polylines as the plot output writes them read back to the same moves.
#include "output/output_encoding.h"
#include "readers/extended/pe_decoder.h"
#include "utf8_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

using vellum::EncodedMove;
using vellum::EncodedPolylineDecoder;
using vellum::EncodingChoice;
using vellum::OutputEncoding;
using vellum::PointListEncoder;

namespace {

struct Move {
    bool penUp;
    int64_t dx, dy;
    bool operator==(const Move& o) const { return penUp == o.penUp && dx == o.dx && dy == o.dy; }
};

// Lets a failed comparison of move lists print entries such as "down 5,-5".
std::ostream& operator<<(std::ostream& os, const Move& m)
{
    return os << (m.penUp ? "up " : "down ") << m.dx << "," << m.dy;
}

// The moves as the encoder's commands, each list as full as it may be.
std::vector<std::string> Encode(const std::vector<Move>& moves, int base)
{
    PointListEncoder encoder(EncodingChoice{OutputEncoding::kPolylineEncoded, base});
    std::vector<std::string> commands;
    for (const Move& m : moves) {
        // Asked before Add, so a full list is taken out as one command and this move opens the
        // next. Fits and Add take pen down, the opposite of penUp.
        if (!encoder.Fits(!m.penUp)) commands.push_back(encoder.Take(false));
        EXPECT_TRUE(encoder.Add(!m.penUp, m.dx, m.dy));
    }
    // The last list is seldom full, so the loop leaves it in the encoder.
    if (!encoder.Empty()) commands.push_back(encoder.Take(false));
    return commands;
}

// Each command read from just after its mnemonic; the reading must end at the command's end.
std::vector<Move> Decode(const std::vector<std::string>& commands)
{
    std::vector<Move> moves;
    for (const std::string& command : commands) {
        EXPECT_EQ(command.compare(0, 2, "PE"), 0) << command;
        const char* end = command.data() + command.size();
        EncodedPolylineDecoder decoder(command.data() + 2, end);
        EncodedMove move;
        while (decoder.Next(move)) {
            EXPECT_FALSE(move.absolute);
            moves.push_back({move.penUp, static_cast<int64_t>(move.x), static_cast<int64_t>(move.y)});
        }
        // The end counts the closing semicolon, so the decoder must have consumed that too.
        EXPECT_EQ(decoder.Position(), end) << command;
    }
    return moves;
}

// The edges of every digit count and of 32 bits, then random moves of every size.
std::vector<Move> Moves(unsigned seed)
{
    std::vector<Move> moves;
    // PE keeps the sign in the lowest bit, so 15 becomes 30 and fits one base 32 digit while 16
    // becomes 32 and needs two; 31 and 32 do the same in base 64. The low bit of a also sets the
    // pen, so odd values travel with it up.
    const int64_t edges[] = {0, 1, -1, 15, 16, 31, 32, 511, 512, 1023, 1024, 65535, -65536, INT_MAX, INT_MIN};
    for (int64_t a : edges)
        for (int64_t b : {int64_t{0}, int64_t{-7}, int64_t{INT_MAX}, int64_t{INT_MIN}})
            moves.push_back({(a & 1) != 0, a, b});
    // A fixed seed makes a failing run repeat with the same moves.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> bits(0, 31);
    std::uniform_int_distribution<int64_t> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 500; ++i) {
        // A power of two from 1 to 2^31, picked by its exponent, so short numbers come up as often
        // as long ones. The remainder keeps its sign and stays below scale in size; a scale of 1
        // gives 0.
        const int64_t scale = int64_t{1} << bits(random);
        moves.push_back({random() % 3 == 0, any(random) % scale, any(random) % scale});
    }
    return moves;
}

class EncodedPolylineRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(EncodedPolylineRoundTrip, DecodesTheEncodedMoves)
{
    const std::vector<Move> moves = Moves(29);
    EXPECT_EQ(Decode(Encode(moves, GetParam())), moves);
}

INSTANTIATE_TEST_SUITE_P(Bases, EncodedPolylineRoundTrip, ::testing::Values(64, 32));

// Base 64 is used because its closing digits lie from 128 up, where Utf8Bytes makes two bytes of
// one; base 32 stays below 128 and would come through unchanged.
TEST(EncodedPolylineDecoder, ReadsAListConvertedToUtf8AsItsBytes)
{
    const std::vector<Move> moves = Moves(7);
    std::vector<std::string> commands = Encode(moves, 64);
    for (std::string& command : commands) command = Utf8Bytes(command);
    EXPECT_EQ(Decode(commands), moves);
}

TEST(EncodedPolylineDecoder, StopsBeforeAnEscapeAndAtTheTextsEnd)
{
    const std::string list = Encode({{false, 5, -5}}, 64).front(); // "PE" ... ";"
    // The literal is split because "\x1bE" would take the E as a further hex digit.
    for (const std::string& stop : {std::string("\x1b"
                                                "E"),
                                    std::string()}) {
        // Drops the two letters of the mnemonic and the closing semicolon, so the list ends only
        // at the stop or at the end of the text.
        const std::string text = list.substr(2, list.size() - 3) + stop;
        EncodedPolylineDecoder decoder(text.data(), text.data() + text.size());
        EncodedMove move;
        ASSERT_TRUE(decoder.Next(move));
        EXPECT_EQ(move.x, 5.0);
        EXPECT_EQ(move.y, -5.0);
        EXPECT_FALSE(decoder.Next(move));
        // The escape is left unread, so whoever goes on from Position() meets it first.
        EXPECT_EQ(decoder.Position(), text.data() + text.size() - stop.size());
    }
}

} // namespace
