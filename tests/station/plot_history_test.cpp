// The history's lines and the JSON they are written in: what goes in comes out, file names that
// are not UTF-8 included, and lines of other programs or cut short do not stop the reading.
#include "station/plot_history.h"

#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using vellum::HistoryRecord;
using vellum::JsonValue;

namespace {

TEST(JsonText, StringsComeBackByteForByte)
{
    // Bytes that are not UTF-8 are escaped, so the line stays UTF-8 for other readers of it.
    const std::vector<std::pair<std::string, bool>> texts = {
        {"plain", false},           {"quote \" and backslash \\", false}, {"tab\tnew line\ncontrol \x01", false},
        {"纸样 marker.plt", false}, {"emoji \xf0\x9f\x98\x80", false},    {"\xd6\xbd\xd1\xf9.plt", true}, // GBK
        {"\xe7\xba", true},     // a UTF-8 sequence cut short
        {"\xed\xa0\x80", true}, // an encoded surrogate, which UTF-8 does not allow
        {"\xc0\xaf", true},     // an overlong '/'
    };
    for (const auto& [text, escaped] : texts) {
        JsonValue object = JsonValue::Object();
        object.Set("path", JsonValue::String(text));
        const std::string line = object.Dump();
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find("\\udc") != std::string::npos, escaped) << line;
        JsonValue back;
        ASSERT_TRUE(vellum::ParseJson(line, back)) << line;
        EXPECT_EQ(back["path"].Text(), text) << line;
    }
}

TEST(JsonText, NotJsonIsRefused)
{
    for (const char* text : {"", "{", "{\"a\":}", "{\"a\":1,}", "[1 2]", "\"open", "{\"a\":1} trailing", "nul"}) {
        JsonValue value;
        EXPECT_FALSE(vellum::ParseJson(text, value)) << text;
    }
    JsonValue value;
    ASSERT_TRUE(
        vellum::ParseJson(" {\"n\": -1.5e2, \"list\": [true, false, null, \"\\u00e9\\ud83d\\ude00\"]} ", value));
    EXPECT_EQ(value["n"].Num(), -150);
    ASSERT_EQ(value["list"].Items().size(), 4u);
    EXPECT_TRUE(value["list"].Items()[0].Flag());
    EXPECT_EQ(value["list"].Items()[3].Text(), "\xc3\xa9\xf0\x9f\x98\x80");
}

class PlotHistory : public ::testing::Test {
protected:
    HistoryRecord Record(int64_t whenNs, const std::string& name, const std::string& outcome)
    {
        HistoryRecord r;
        r.whenNs = whenNs;
        r.station = "cutter-2";
        r.program = "watch";
        r.file.path = (scratch.Path() / name).string();
        r.file.size = 1234;
        r.file.modifiedNs = 1766170000123456789;
        r.file.sha256 = std::string(64, 'a');
        r.settings.Set("encoding", JsonValue::String("pe"));
        r.blocks = 7;
        r.bytes = 5000000000ULL; // past 32 bits
        r.seconds = 12.5;
        r.outcome = outcome;
        r.reason = outcome == "plotted" ? "" : "the file holds no drawing";
        return r;
    }

    ScratchDir scratch;
    const std::string path = (scratch.Path() / "data" / "vellum" / "history.jsonl").string();
};

TEST_F(PlotHistory, LinesAreAppendedOneAJobAndReadBackSinceADate)
{
    const int64_t day = 86400LL * 1000000000;
    const int64_t first = 1766102400LL * 1000000000; // 2025-12-19T00:00:00Z
    std::string error;
    // The folder is made on the first write.
    ASSERT_TRUE(vellum::AppendHistory(path, Record(first, "a.plt", "plotted"), error)) << error;
    ASSERT_TRUE(vellum::AppendHistory(path, Record(first + day, "\xd6\xbd.plt", "failed"), error)) << error;
    // A line another program cut short, and one that is no record, are passed over.
    std::ofstream(path, std::ios::app) << "{\"when\":\"2025-12-20T\n[1,2]\n";
    ASSERT_TRUE(vellum::AppendHistory(path, Record(first + 2 * day, "c.dxf", "cancelled"), error)) << error;

    const std::string text = ReadAll(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);

    std::vector<HistoryRecord> all;
    ASSERT_TRUE(vellum::ReadHistory(path, INT64_MIN, all, error)) << error;
    ASSERT_EQ(all.size(), 3u);
    const HistoryRecord want = Record(first + day, "\xd6\xbd.plt", "failed");
    const HistoryRecord& got = all[1];
    EXPECT_EQ(got.whenNs, want.whenNs);
    EXPECT_EQ(got.station, want.station);
    EXPECT_EQ(got.file.path, want.file.path);
    EXPECT_EQ(got.file.size, want.file.size);
    EXPECT_EQ(got.file.modifiedNs, want.file.modifiedNs);
    EXPECT_EQ(got.file.sha256, want.file.sha256);
    EXPECT_EQ(got.settings["encoding"].Text(), "pe");
    EXPECT_EQ(got.blocks, 7);
    EXPECT_EQ(got.bytes, 5000000000ULL);
    EXPECT_EQ(got.seconds, 12.5);
    EXPECT_EQ(got.outcome, "failed");
    EXPECT_EQ(got.reason, "the file holds no drawing");

    int64_t since = 0;
    ASSERT_TRUE(vellum::ParseDateTime("2025-12-20T00:00Z", since));
    std::vector<HistoryRecord> later;
    ASSERT_TRUE(vellum::ReadHistory(path, since, later, error));
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].outcome, "failed");
}

TEST_F(PlotHistory, AHistoryThatCannotBeWrittenSaysWhy)
{
    // The data folder is a file, so the history's folder cannot be made.
    std::ofstream(scratch.Path() / "data") << "in the way";
    std::string error;
    EXPECT_FALSE(vellum::AppendHistory(path, Record(0, "a.plt", "plotted"), error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

TEST_F(PlotHistory, DescribedFileHasItsSha256)
{
    const std::string file = (scratch.Path() / "abc.plt").string();
    std::ofstream(file) << "abc";
    const vellum::HistoryFile f = vellum::DescribeFile(file);
    EXPECT_EQ(f.size, 3);
    EXPECT_EQ(f.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(vellum::DescribeFile(file + ".gone").size, -1);
}

TEST(HistoryDates, TheFormsOfSinceAreRead)
{
    struct Case {
        const char* text;
        bool ok;
        int64_t utcSeconds; // for the UTC forms
    };
    const Case cases[] = {
        {"2026-12-19Z", true, 1797638400},
        {"2026-12-19T08:30Z", true, 1797669000},
        {"2026-12-19 08:30:15Z", true, 1797669015},
        {"2026-12-19T08:30:15.5Z", true, 1797669015},
        {"2026-13-01", false, 0},
        {"2026-12-19T8:30", false, 0},
        {"19.12.2026", false, 0},
        {"2026-12-19 08:30 tomorrow", false, 0},
    };
    for (const Case& c : cases) {
        int64_t ns = 0;
        EXPECT_EQ(vellum::ParseDateTime(c.text, ns), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ns / 1000000000, c.utcSeconds) << c.text;
        }
    }
    // Local time: the text shown in the table reads back to the same second.
    const int64_t now = vellum::NowNs() / 1000000000 * 1000000000;
    int64_t back = 0;
    ASSERT_TRUE(vellum::ParseDateTime(vellum::LocalTimeText(now), back));
    EXPECT_EQ(back, now);
}

} // namespace
