// Stations sharing one plot folder: one claim wins, a station's name is its own while it runs, and
// the files of a dead station go back to the queue with the journal that says where to resume,
// whether its death shows as a free lock or, without locks, as a heartbeat that stands.
#include "service/station_claims.h"

#include "station/plot_journal.h"
#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vellum::StationClaims;

// Runs several StationClaims objects against one scratch folder and checks the results on disk as
// well as in return values. A file dropped in the folder is claimed into a station's own place,
// then either given back, finished into a result folder, or returned by another station's
// ReclaimDead. Its journal travels with it, so the block number written at one end is what the
// tests look for at the other. Open comes before any claim or reclaim, and death is staged with a
// forked process or a hand-made station folder.
class StationClaimsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    // A journal of the file under way at block.
    void WriteJournalFor(const std::string& path, const std::string& journalPath, int block)
    {
        vellum::PlotJournal journal;
        journal.program = "watch";
        // The range 0 to 9 counts from zero, while block counts from one, so block 4 is the item's
        // index 3. Callers create the plot file first, because the entry describes the file at
        // that path.
        journal.entries = {vellum::JournalEntryFor(PlotItem{path, 0, 9, false, false})};
        journal.block = block;
        std::string error;
        ASSERT_TRUE(vellum::WriteJournal(journalPath, journal, error)) << error;
    }

    // Flattens the result to one comparable string: one file gives "dying:m.plt " with its
    // trailing space, and nothing reclaimed gives "".
    static std::string Names(const std::vector<StationClaims::Reclaimed>& reclaimed)
    {
        std::string text;
        for (const auto& r : reclaimed) text += r.station + ":" + r.name + " ";
        return text;
    }

    ScratchDir scratch;
    // Must stay declared after scratch, since members are initialised in declaration order and
    // this one reads scratch.
    const std::string folder = scratch.Path().string();
};

TEST_F(StationClaimsTest, OfTwoStationsOnlyOneClaimsAFileAndItTakesTheFilesResumeRecord)
{
    StationClaims a(folder, "a", 30), b(folder, "b", 30);
    std::string error;
    ASSERT_TRUE(a.Open(error)) << error;
    ASSERT_TRUE(b.Open(error)) << error;
    std::ofstream(folder + "/m.plt") << "IN;PD1,1;";
    WriteJournalFor(folder + "/m.plt", folder + "/.resume/m.plt.json", 4);

    EXPECT_TRUE(a.Claim("m.plt"));
    EXPECT_FALSE(b.Claim("m.plt"));
    EXPECT_TRUE(fs::exists(a.ClaimedPath("m.plt")));
    vellum::PlotJournal journal;
    ASSERT_TRUE(vellum::ReadJournal(a.JournalPath(), journal));
    EXPECT_EQ(journal.block, 4);
    // The record is moved, not copied: a leftover would remain in the queue beside the one the
    // station now holds.
    EXPECT_FALSE(fs::exists(folder + "/.resume/m.plt.json"));

    // Given back, the file and its record are in the queue again.
    ASSERT_TRUE(a.GiveBack("m.plt", error)) << error;
    EXPECT_TRUE(fs::exists(folder + "/m.plt"));
    EXPECT_TRUE(fs::exists(folder + "/.resume/m.plt.json"));
    EXPECT_TRUE(a.Held().empty());
}

TEST_F(StationClaimsTest, AStationWhoseLockIsFreeHasDiedAndItsFileGoesBackWithItsJournal)
{
    // Ready carries the child's word to the parent, release the parent's word to the child, so the
    // order of steps does not depend on timing.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::ofstream(folder + "/m.plt") << "IN;PD1,1;";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The station that dies: it claims the file, journals block 3, and ends without a word.
        StationClaims dying(folder, "dying", 30);
        std::string error;
        const bool ok = dying.Open(error) && dying.Claim("m.plt");
        if (ok) WriteJournalFor(dying.ClaimedPath("m.plt"), dying.JournalPath(), 3);
        char c = ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has claimed and journaled; without this the checks below could run
    // before there is a claim to see.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    StationClaims other(folder, "other", 30);
    std::string error;
    ASSERT_TRUE(other.Open(error)) << error;
    EXPECT_EQ(Names(other.ReclaimDead()), "") << "the station is alive";
    StationClaims sameName(folder, "dying", 30);
    EXPECT_FALSE(sameName.Open(error));
    EXPECT_NE(error.find("station dying is already watching"), std::string::npos) << error;

    (void)!::write(release[1], &c, 1);
    int status = 0;
    // Waiting for the exit ensures the kernel has closed the child's descriptors, and with them
    // released its lock, before the next reclaim.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(Names(other.ReclaimDead()), "dying:m.plt ");
    EXPECT_TRUE(fs::exists(folder + "/m.plt"));
    ASSERT_TRUE(other.Claim("m.plt"));
    vellum::PlotJournal journal;
    // Block 3 was written by the dead child, so reading it here shows the journal went through the
    // queue into the new claim.
    ASSERT_TRUE(vellum::ReadJournal(other.JournalPath(), journal));
    EXPECT_EQ(journal.block, 3);
    EXPECT_EQ(Names(other.ReclaimDead()), "") << "nothing is given back twice";
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(StationClaimsTest, WithoutALockAStationHasDiedOnceItsHeartbeatHasStoodTheTimeGiven)
{
    // A station of a file system without locks: a heartbeat and a claimed file, no lock file.
    const std::string old = folder + "/.claimed/old";
    fs::create_directories(old);
    std::ofstream(old + "/m.plt") << "IN;PD1,1;";
    // Each call truncates and rewrites the file, so beat(1) leaves "7 1" and beat(2) leaves "7 2":
    // a change of content, not just of time.
    const auto beat = [&](int n) { std::ofstream(old + "/.heartbeat") << "7 " << n << "\n"; };
    beat(1);
    StationClaims watcher(folder, "watcher", 0.4);
    std::string error;
    ASSERT_TRUE(watcher.Open(error)) << error;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };

    EXPECT_EQ(Names(watcher.ReclaimDead()), "") << "first seen";
    pause();
    beat(2);
    EXPECT_EQ(Names(watcher.ReclaimDead()), "") << "its heartbeat changed";
    pause();
    // The count restarted when the change was seen. One pause makes about 0.25 s, under the 0.4 s
    // limit; the next makes about 0.5 s, which is over it.
    EXPECT_EQ(Names(watcher.ReclaimDead()), "") << "standing for less than the time given";
    pause();
    EXPECT_EQ(Names(watcher.ReclaimDead()), "old:m.plt ");
    EXPECT_TRUE(fs::exists(folder + "/m.plt"));
}

TEST_F(StationClaimsTest, FinishedFilesNeverTakeTheNameOfAnother)
{
    StationClaims a(folder, "a", 30);
    std::string error, moved;
    ASSERT_TRUE(a.Open(error)) << error;
    for (const char* text : {"one", "two", "three"}) {
        std::ofstream(folder + "/m.plt") << text;
        ASSERT_TRUE(a.Claim("m.plt"));
        // The second argument is true for "one" and "two" and false for "three", which therefore
        // lands in failed, where m.plt is still unused and needs no number.
        ASSERT_TRUE(a.Finish("m.plt", std::string(text) != "three", "", moved, error)) << error;
    }
    EXPECT_EQ(ReadAll(folder + "/plotted/m.plt"), "one");
    EXPECT_EQ(ReadAll(folder + "/plotted/m.2.plt"), "two");
    EXPECT_EQ(moved, "failed/m.plt");

    std::ofstream(folder + "/x") << "first";
    std::ofstream(folder + "/y") << "second";
    EXPECT_EQ(vellum::MoveWithoutReplacing(folder + "/x", folder + "/failed", "README"), "README");
    // With no extension the number goes at the end, whereas m.plt became m.2.plt above.
    EXPECT_EQ(vellum::MoveWithoutReplacing(folder + "/y", folder + "/failed", "README"), "README.2");
    EXPECT_EQ(ReadAll(folder + "/failed/README"), "first");
}

} // namespace
