/*
 * Checks the text form of PlotterSettings and the conversion of block sizes to drawing units.
 * FormatSettings writes fourteen values, one to a line in a fixed order, and ParseSettings reads
 * them back by position, returning how many it took and leaving the rest of the given object as it
 * was.
 */
#include "model/plotter_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vellum::BlockLengthUnits;
using vellum::BlockUnits;
using vellum::BlockWidthUnits;
using vellum::FormatSettings;

TEST(PlotterSettings, DefaultTextForm)
{
    // Booleans are written as 1 or 0 and floats with six decimals. Values carry no names, so
    // moving one line would shift the meaning of those after it.
    EXPECT_EQ(FormatSettings(PlotterSettings{}),
              "1\n1\n1\n1.000000\n1.000000\n1.200000\n9600\n8\n2\n0\n1\n1000\n0.400000\n1\n");
}

TEST(PlotterSettings, RoundTripOfEveryField)
{
    // Each value differs from its default, so a field skipped by either function would show up in
    // the comparison with back.
    PlotterSettings s;
    s.useSerialPort = false;
    s.portNumber = 2;
    s.plotterLanguage = 2;
    s.horzCompensation = 0.998f;
    s.vertCompensation = 1.002f;
    s.blockWidth = 1.6f;
    s.baudRate = 19200;
    s.dataBits = 7;
    s.parity = 0;
    s.stopBits = 2;
    s.flowControl = 5;
    s.resolution = 1016;
    s.blockLength = 0.5f;
    s.showBlock = false;
    const std::string text = FormatSettings(s);
    EXPECT_EQ(text, "0\n2\n2\n0.998000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1016\n0.500000\n0\n");

    PlotterSettings back;
    EXPECT_EQ(ParseSettings(text, back), 14);
    EXPECT_EQ(FormatSettings(back), text);
    EXPECT_EQ(back.horzCompensation, 0.998f);
    EXPECT_EQ(back.vertCompensation, 1.002f);
    EXPECT_FALSE(back.useSerialPort);
    EXPECT_FALSE(back.showBlock);
}

TEST(PlotterSettings, BooleanStoredAsFiveReadsTrueAndWritesOne)
{
    PlotterSettings s;
    // Cleared first, so that true can only come from the parsed 5.
    s.useSerialPort = false;
    ParseSettings("5\n1\n1\n1.0\n1.0\n1.2\n9600\n8\n2\n0\n1\n1000\n0.4\n5\n", s);
    EXPECT_TRUE(s.useSerialPort);
    EXPECT_TRUE(s.showBlock);
    EXPECT_EQ(FormatSettings(s).substr(0, 2), "1\n");
    EXPECT_EQ(FormatSettings(s).substr(FormatSettings(s).size() - 2), "1\n");
}

TEST(PlotterSettings, ShortTextKeepsDefaultsForTheRest)
{
    PlotterSettings s;
    // The last value counts even without a line end after it.
    EXPECT_EQ(ParseSettings("0\n3", s), 2);
    EXPECT_FALSE(s.useSerialPort);
    EXPECT_EQ(s.portNumber, 3);
    PlotterSettings defaults;
    defaults.useSerialPort = false;
    defaults.portNumber = 3;
    EXPECT_EQ(FormatSettings(s), FormatSettings(defaults));

    PlotterSettings garbage;
    EXPECT_EQ(ParseSettings("", garbage), 0);
    // Reading stops at the first value that is not a number: the 2 after abc is not taken, and
    // portNumber keeps its default.
    EXPECT_EQ(ParseSettings("1\nabc\n2", garbage), 1);
    EXPECT_EQ(FormatSettings(garbage), FormatSettings(PlotterSettings{}));
}

TEST(PlotterSettings, BlockSizesInDrawingUnits)
{
    PlotterSettings s;
    // 0.4 m at 1000 units per inch is 0.4 / 0.0254 * 1000 = 15748.03, giving 15748; at 1016 it
    // comes to 16000.
    EXPECT_EQ(BlockLengthUnits(s), 15748);
    EXPECT_EQ(BlockWidthUnits(s), 47244);
    s.resolution = 1016;
    EXPECT_EQ(BlockLengthUnits(s), 16000);
    EXPECT_EQ(BlockWidthUnits(s), 48000);
}

TEST(PlotterSettings, BrokenBlockSizesSaturate)
{
    // Converting an out-of-range float or a NaN to an integer is undefined in C++, so these need
    // handling before the cast. A negative size keeps its sign, and LayOutBlocks then counts no
    // blocks.
    EXPECT_EQ(BlockUnits(1e30f, 1000), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(BlockUnits(-1e30f, 1000), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(BlockUnits(std::nanf(""), 1000), 0);
    EXPECT_EQ(BlockUnits(-0.4f, 1000), -15748);
}
