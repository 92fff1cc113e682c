// The journal of a plot under way: it names each block before the block's bytes go out, so a
// crash at any moment leaves a journal that resumes no later than the first block the paper may
// lack; and what a journal leaves to plot keeps the ranges, turns and mirrors of the list.
#include "station/plot_journal.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utime.h>
#include <vector>

using vellum::JournalEntry;
using vellum::PlotJournal;

namespace {

PlotJournal ThreeEntries(int entry, int block)
{
    PlotJournal j;
    j.program = "window";
    j.startedNs = 1766170000123456789;
    j.entries = {JournalEntry{PlotItem{"/plots/a.plt", 0, 4, false, false}, 100, 1},
                 JournalEntry{PlotItem{"/plots/b.dxf", 2, 9, true, false}, 200, 2},
                 JournalEntry{PlotItem{"/plots/c.plt", 1, 1, false, true}, 300, 3}};
    j.entry = entry;
    j.block = block;
    return j;
}

bool operator==(const PlotItem& a, const PlotItem& b)
{
    return a.path == b.path && a.firstBlock == b.firstBlock && a.lastBlock == b.lastBlock && a.rotate == b.rotate &&
           a.mirror == b.mirror;
}

TEST(PlotJournal, WrittenAndReadBackWhole)
{
    ScratchDir scratch;
    // Its folder is made when missing.
    const std::string path = (scratch.Path() / "vellum" / "journal.json").string();
    std::string error;
    ASSERT_TRUE(vellum::WriteJournal(path, ThreeEntries(1, 6), error)) << error;
    PlotJournal back;
    ASSERT_TRUE(vellum::ReadJournal(path, back));
    const PlotJournal want = ThreeEntries(1, 6);
    EXPECT_EQ(back.program, want.program);
    EXPECT_EQ(back.startedNs, want.startedNs);
    ASSERT_EQ(back.entries.size(), 3u);
    for (size_t e = 0; e < 3; ++e) {
        EXPECT_TRUE(back.entries[e].item == want.entries[e].item) << e;
        EXPECT_EQ(back.entries[e].size, want.entries[e].size);
        EXPECT_EQ(back.entries[e].modifiedNs, want.entries[e].modifiedNs);
    }
    EXPECT_EQ(back.entry, 1);
    EXPECT_EQ(back.block, 6);
    // No temporary file stays beside it.
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "vellum" / ".journal.json.new"));

    vellum::RemoveJournal(path);
    EXPECT_FALSE(vellum::ReadJournal(path, back));
    std::ofstream(path) << "{\"entries\":[],\"entry\":0}";
    EXPECT_FALSE(vellum::ReadJournal(path, back)) << "a journal without entries names no plot";
}

TEST(PlotJournal, WhatIsLeftStartsAtTheBlockUnderWay)
{
    struct Case {
        int entry, block;
        std::vector<PlotItem> left;
    };
    const Case cases[] = {
        // Block 6 of b (range 3-10) was under way: it goes again whole, with c after it.
        {1, 6, {{"/plots/b.dxf", 5, 9, true, false}, {"/plots/c.plt", 1, 1, false, true}}},
        // No block of b had started: b whole.
        {1, 0, {{"/plots/b.dxf", 2, 9, true, false}, {"/plots/c.plt", 1, 1, false, true}}},
        // The last block of the last entry.
        {2, 2, {{"/plots/c.plt", 1, 1, false, true}}},
        {0,
         1,
         {{"/plots/a.plt", 0, 4, false, false},
          {"/plots/b.dxf", 2, 9, true, false},
          {"/plots/c.plt", 1, 1, false, true}}},
    };
    for (const Case& c : cases) {
        const std::vector<PlotItem> left = vellum::ItemsToResume(ThreeEntries(c.entry, c.block));
        ASSERT_EQ(left.size(), c.left.size()) << c.entry << "/" << c.block;
        for (size_t i = 0; i < left.size(); ++i)
            EXPECT_TRUE(left[i] == c.left[i])
                << c.entry << "/" << c.block << " item " << i << " first " << left[i].firstBlock;
    }
}

TEST(PlotJournal, SameFileOnlyWhileSizeAndTimeHold)
{
    ScratchDir scratch;
    const std::string file = (scratch.Path() / "m.plt").string();
    std::ofstream(file) << "IN;PD1,1;";
    PlotJournal j;
    j.entries = {vellum::JournalEntryFor(PlotItem{file, 0, 0, false, false})};
    EXPECT_TRUE(j.SameFile(0));
    const utimbuf older{1000, 1000};
    ASSERT_EQ(::utime(file.c_str(), &older), 0);
    EXPECT_FALSE(j.SameFile(0));
    EXPECT_FALSE(j.SameFile(1));
}

// Reads the journal on disk as each block number reaches it.
class JournalReader final : public vellum::NoProgress {
public:
    explicit JournalReader(std::string p) : path(std::move(p)) {}
    bool SetBlockNumber(int number) override
    {
        PlotJournal onDisk;
        if (number > 0 && vellum::ReadJournal(path, onDisk)) seen.push_back({onDisk.entry, onDisk.block});
        return true;
    }
    std::vector<std::pair<int, int>> seen;

private:
    const std::string path;
};

TEST(JournalingProgress, EachBlockIsOnDiskBeforeItGoesOnAndAResumedJobKeepsItsNumbering)
{
    ScratchDir scratch;
    const std::string path = (scratch.Path() / "journal.json").string();
    JournalReader reader(path);
    std::string told;
    {
        // Resumed at block 6 of the second entry: the job's own first file is the journal's second.
        vellum::JournalingProgress progress(reader, ThreeEntries(1, 6), path, [&](const std::string& e) { told = e; });
        PlotJournal onDisk;
        ASSERT_TRUE(vellum::ReadJournal(path, onDisk)) << "written before the first block";
        progress.SetFileIndex(1);
        for (int k = 6; k <= 10; ++k) progress.SetBlockNumber(k);
        progress.SetFileIndex(2);
        progress.SetBlockNumber(2);
        progress.SetBlockNumber(0); // the job's end checks
    }
    const std::vector<std::pair<int, int>> want = {{1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {2, 2}};
    EXPECT_EQ(reader.seen, want);
    EXPECT_EQ(told, "");
}

TEST(JournalingProgress, AJournalThatCannotBeWrittenIsToldOnceAndThePlotGoesOn)
{
    ScratchDir scratch;
    // A file where the journal's folder would go.
    std::ofstream(scratch.Path() / "data") << "in the way";
    const std::string path = (scratch.Path() / "data" / "journal.json").string();
    vellum::NoProgress inner;
    int told = 0;
    vellum::JournalingProgress progress(inner, ThreeEntries(0, 0), path, [&](const std::string&) { ++told; });
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(progress.SetBlockNumber(k));
    EXPECT_EQ(told, 1);
}

} // namespace
