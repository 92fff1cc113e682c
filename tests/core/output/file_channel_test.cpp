/*
 * Exercises FileChannel against real destinations: regular files, links, FIFOs, sockets, devices
 * and standard output. The common path is Open, WriteAll and Close, followed by a look at what
 * arrived, at Failure() and at the folder's listing. A regular file is expected to change only at
 * a successful Close, through a second file that takes over its name, while FIFOs, sockets and
 * devices get the bytes in place. Tests that touch process-wide state, such as the umask, standard
 * output or a resource limit, restore it or confine it to a forked child.
 */
#include "output/file_channel.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using vellum::ChannelAnswer;
using vellum::FileChannel;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// shows that the file exists.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text, mode_t mode)
{
    std::ofstream(p, std::ios::binary) << text;
    // The mode is set after writing because the umask would trim it at creation, and because a
    // file of mode 0444 has to be filled before it becomes read-only. A failing ASSERT leaves only
    // this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    // The mask drops the file type bits and keeps permissions plus setuid, setgid and sticky. A
    // missing file yields 0, which matches none of the modes the tests expect.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a folder holds, so a left-over temporary file shows.
std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare equal to a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// More than the stream's buffer, so it reaches the file in several writes.
std::string LongPlot()
{
    std::string plot = "IN;PU0,0;";
    // The limit is 1,572,864 bytes, checked before a command is added, so the last one may run
    // past it. The numbers change as the plot grows (i = 15 gives "PD15,2;"), so a lost, repeated
    // or swapped piece shows in a comparison.
    for (int i = 0; plot.size() < (3u << 19); ++i) plot += "PD" + std::to_string(i) + "," + std::to_string(i / 7) + ";";
    return plot + "PU;PG;";
}

// Writes the plot in command-sized pieces, as the command writer does.
bool WriteAll(FileChannel& channel, const std::string& plot)
{
    // The last piece is simply shorter, as substr stops at the end. A piece taken only in part
    // counts as failure and is not retried, and an empty plot succeeds without a single Write.
    for (size_t at = 0; at < plot.size(); at += 4000) {
        const std::string_view piece = std::string_view(plot).substr(at, 4000);
        const ChannelAnswer answer = channel.Write(piece, 0);
        if (answer.kind != ChannelAnswer::kTaken || answer.taken != piece.size()) return false;
    }
    return true;
}

// Reads fd to its end on a thread of its own, since a FIFO or a socket holds only so much.
class Reader {
public:
    // Takes over fd: the thread closes it when the reading ends. The thread holds this object's
    // address, so a Reader has to stay where it was built.
    explicit Reader(int fd)
        : thread([this, fd] {
              char chunk[65536];
              for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
              ::close(fd);
          })
    {}
    ~Reader() { Wait(); }
    const std::string& Wait()
    {
        // Joining first is what makes got readable without a lock. The check lets the destructor
        // call this again after a test already has. The join lasts until the writing side is
        // closed, so a test closes its channel before it waits.
        if (thread.joinable()) thread.join();
        return got;
    }

private:
    // Must stay declared before thread: members are built in order, and the thread starts
    // appending to this string as soon as it exists.
    std::string got;
    std::thread thread;
};

class UmaskGuard {
public:
    // umask() returns the mask it replaces, so one call both sets the new one and saves the old.
    // The mask belongs to the whole process, hence the restore in the destructor even when an
    // ASSERT leaves the test early.
    explicit UmaskGuard(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved); }

private:
    mode_t saved;
};

} // namespace

TEST(FileChannel, NewFileTakesItsModeFromTheUmask)
{
    ScratchDir scratch;
    const std::string plot = LongPlot();
    for (const mode_t mask : {022, 027, 077, 002}) {
        SCOPED_TRACE(mask);
        // The mask is printed in decimal, so 022 gives "new-18.plt". The four masks give four
        // different names, which the count after the loop relies on.
        const fs::path target = scratch.Path() / ("new-" + std::to_string(mask) + ".plt");
        UmaskGuard umask(mask);
        FileChannel channel(target.string());
        ASSERT_TRUE(channel.Open());
        EXPECT_TRUE(channel.IsReady());
        EXPECT_TRUE(WriteAll(channel, plot));
        EXPECT_FALSE(fs::exists(target)); // only complete plots appear under their name
        EXPECT_TRUE(channel.Close());
        EXPECT_EQ(ReadFile(target), plot);
        // For mask 027 this expects 0640: 0666 without the group's write bit and without the bits
        // for others.
        EXPECT_EQ(ModeOf(target), 0666 & ~mask);
    }
    EXPECT_EQ(Entries(scratch.Path()).size(), 4u);
}

TEST(FileChannel, ExistingFileIsReplacedOnlyWhenCompleteAndKeepsItsMode)
{
    for (const mode_t mode : {0640, 0604, 0600}) {
        SCOPED_TRACE(mode);
        ScratchDir scratch;
        const fs::path target = scratch.Path() / "Plotter.plt";
        WriteFile(target, "old plot", mode);
        // Only the superuser can give a file away. For an ordinary user the ownership checks below
        // still run, with the user's own ids.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0); // someone else's file
        }
        struct stat old {};
        ASSERT_EQ(::stat(target.c_str(), &old), 0);
        FileChannel channel(target.string());
        ASSERT_TRUE(channel.Open());
        EXPECT_TRUE(WriteAll(channel, "IN;PD10,5;PU;PG;"));
        // A successful Drain does not publish the plot: the old content is still read afterwards,
        // and only Close puts the new file in place.
        EXPECT_EQ(channel.Drain(0).kind, ChannelAnswer::kTaken);
        EXPECT_EQ(ReadFile(target), "old plot");
        EXPECT_TRUE(channel.Close());
        EXPECT_EQ(ReadFile(target), "IN;PD10,5;PU;PG;");
        EXPECT_EQ(ModeOf(target), mode);
        struct stat now {};
        ASSERT_EQ(::stat(target.c_str(), &now), 0);
        EXPECT_EQ(now.st_uid, old.st_uid);
        EXPECT_EQ(now.st_gid, old.st_gid);
        // The old file still exists while its replacement is written, so the two cannot share an
        // inode number and the comparison is reliable.
        EXPECT_NE(now.st_ino, old.st_ino); // a new file took the name, not the old one rewritten
        EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"Plotter.plt"});
    }
}

TEST(FileChannel, UnfinishedPlotLeavesTheOldFile)
{
    ScratchDir scratch;
    const fs::path target = scratch.Path() / "Plotter.plt";
    WriteFile(target, "old plot", 0644);
    {
        FileChannel channel(target.string());
        ASSERT_TRUE(channel.Open());
        // The plot is longer than the stream's buffer, so bytes have already left it when the
        // channel is destroyed. The folder listing below shows that the partial file goes too.
        EXPECT_TRUE(WriteAll(channel, LongPlot()));
    } // never closed: nobody said the plot is complete
    EXPECT_EQ(ReadFile(target), "old plot");
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"Plotter.plt"});
}

// The file-size limit stands in for a full disk; the child process carries the limit.
TEST(FileChannel, FailedWriteIsReportedAndKeepsTheOldFile)
{
    ScratchDir scratch;
    const fs::path target = scratch.Path() / "Plotter.plt";
    WriteFile(target, "old plot", 0644);
    for (const size_t size : {size_t{100}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit status: 100 when Open failed, 101 when Close claimed
        // success, otherwise the error number of the failure. It leaves by _exit, which runs no
        // destructors, so its copy of scratch is not destroyed while the parent still uses the
        // folder.
        if (child == 0) {
            // By default this signal ends the process. Ignored, it lets the write past the limit
            // fail with EFBIG instead, which the channel can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{50, 50};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            FileChannel channel(target.string());
            if (!channel.Open()) ::_exit(100);
            // The result is not looked at because a small plot may still sit in the buffer here.
            // Close has to report the failure for both sizes.
            WriteAll(channel, std::string(size, 'x'));
            const bool closed = channel.Close();
            ::_exit(closed ? 101 : channel.Failure().error);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EFBIG);
        EXPECT_EQ(ReadFile(target), "old plot");
        // The child never ran the channel's destructor, so a clean listing means that nothing was
        // left by the time the failed Close returned.
        EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"Plotter.plt"});
    }
}

TEST(FileChannel, PathThatCannotTakeAPlotFailsToOpen)
{
    ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    fs::create_directory(dir / "folder");
    fs::create_symlink("folder", dir / "to-folder");
    // A symbolic link may name something that does not exist yet, so the first half of the loop
    // can be made before the second.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    WriteFile(dir / "read-only.plt", "old plot", 0444);
    WriteFile(dir / "file", "", 0644);
    // Taken after the setup, so the comparison at the end shows that a refused Open creates and
    // removes nothing.
    const auto before = Entries(dir);
    struct Case {
        fs::path path;
        int error;
    };
    std::vector<Case> cases = {
        {dir / "missing" / "Plotter.plt", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "to-folder", EISDIR},
        {dir / "loop-a", ELOOP},
        {dir / "file" / "Plotter.plt", ENOTDIR},
    };
    if (::geteuid() != 0) cases.push_back({dir / "read-only.plt", EACCES}); // the superuser may write anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileChannel channel(c.path.string());
        EXPECT_FALSE(channel.Open());
        EXPECT_EQ(channel.Failure().error, c.error);
        EXPECT_EQ(channel.Device(), c.path.string());
        EXPECT_FALSE(channel.IsReady());
        EXPECT_EQ(channel.Write("IN;", 0).kind, ChannelAnswer::kFailed);
        EXPECT_FALSE(channel.Close());
    }
    EXPECT_EQ(Entries(dir), before);
    EXPECT_EQ(ReadFile(dir / "read-only.plt"), "old plot");
}

TEST(FileChannel, SymbolicLinkStaysAndItsFinalTargetIsReplaced)
{
    struct Case {
        const char* name;
        bool chain; // a second link in front of the first
        bool targetThere;
    };
    for (const Case& c : {Case{"link to an existing file", false, true}, Case{"chain of links", true, true},
                          Case{"dangling link", false, false}}) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path& dir = scratch.Path();
        fs::create_directory(dir / "plots");
        fs::create_directory(dir / "store");
        // A relative link is resolved from the folder that holds it. Here plots/../store/job.plt
        // is meant, whatever the current directory is. In the chain, latest.plt leads to
        // plots/current.plt, and the second step again starts from plots, not from the folder of
        // latest.plt.
        fs::create_symlink("../store/job.plt", dir / "plots" / "current.plt");
        if (c.chain) fs::create_symlink("plots/current.plt", dir / "latest.plt");
        if (c.targetThere) WriteFile(dir / "store" / "job.plt", "old plot", 0640);
        const fs::path named = c.chain ? dir / "latest.plt" : dir / "plots" / "current.plt";

        FileChannel channel(named.string());
        ASSERT_TRUE(channel.Open());
        EXPECT_TRUE(WriteAll(channel, "IN;PD1,2;PU;PG;"));
        EXPECT_TRUE(channel.Close());

        EXPECT_EQ(ReadFile(dir / "store" / "job.plt"), "IN;PD1,2;PU;PG;");
        // With a dangling link there is no old mode to keep, so only the content is checked.
        if (c.targetThere) {
            EXPECT_EQ(ModeOf(dir / "store" / "job.plt"), 0640);
        }
        EXPECT_EQ(fs::read_symlink(dir / "plots" / "current.plt"), "../store/job.plt");
        if (c.chain) {
            EXPECT_EQ(fs::read_symlink(dir / "latest.plt"), "plots/current.plt");
        }
        EXPECT_EQ(Entries(dir / "store"), std::vector<std::string>{"job.plt"});
        EXPECT_EQ(Entries(dir / "plots"), std::vector<std::string>{"current.plt"});
    }
}

TEST(FileChannel, FifoGetsTheBytesDirectly)
{
    ScratchDir scratch;
    const fs::path fifo = scratch.Path() / "plotter.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader is there first, so opening the FIFO for writing does not wait.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    FileChannel channel(fifo.string());
    // Kept in a variable instead of asserted at once, so that the read end is handed to a Reader,
    // which closes it, before an ASSERT can leave the test.
    const bool opened = channel.Open();
    ::fcntl(readEnd, F_SETFL, 0);
    // Started only after Open: a FIFO without a writer reads as ended, and the loop would stop at
    // once. The descriptor was made blocking just before for a similar reason, since an empty FIFO
    // would otherwise answer EAGAIN and end the loop too early.
    Reader reader(readEnd);
    ASSERT_TRUE(opened);
    const std::string plot = LongPlot();
    EXPECT_TRUE(WriteAll(channel, plot));
    EXPECT_TRUE(channel.Close());
    EXPECT_EQ(reader.Wait(), plot);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"plotter.fifo"});
}

TEST(FileChannel, UnixSocketGetsTheBytesDirectly)
{
    ScratchDir scratch;
    const fs::path path = scratch.Path() / "plotter.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is an array of fixed size and strcpy also writes the terminating null, so the path
    // has to be strictly shorter.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    FileChannel channel(path.string());
    const bool opened = channel.Open(); // the connection waits in the backlog until accepted
    // Accepting only after a successful Open avoids waiting forever for a connection that never
    // came.
    const int accepted = opened ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    ASSERT_TRUE(opened);
    ASSERT_GE(accepted, 0);
    Reader reader(accepted);
    const std::string plot = LongPlot();
    EXPECT_TRUE(WriteAll(channel, plot));
    EXPECT_TRUE(channel.Close());
    EXPECT_EQ(reader.Wait(), plot);
    EXPECT_TRUE(fs::is_socket(path));
}

// Reached through a link, so a rename or removal would show as a changed folder.
TEST(FileChannel, FullDeviceReportsNoSpaceAndNothingIsRenamed)
{
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const size_t size : {size_t{100}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        ScratchDir scratch;
        const fs::path link = scratch.Path() / "full.plt";
        fs::create_symlink("/dev/full", link);
        FileChannel channel(link.string());
        ASSERT_TRUE(channel.Open());
        // A small plot waits in the stream's buffer and fails at Close; a large one at Write.
        const bool wrote = WriteAll(channel, std::string(size, 'x'));
        // 100 bytes are below the 1,048,576 compared with here, so WriteAll must succeed;
        // 3,145,728 bytes are above, so it must fail.
        EXPECT_EQ(wrote, size < (1u << 20));
        if (!wrote) {
            EXPECT_FALSE(channel.IsReady());
            EXPECT_EQ(channel.Write("PU;", 0).kind, ChannelAnswer::kFailed);
            EXPECT_EQ(channel.Drain(0).kind, ChannelAnswer::kFailed);
        }
        EXPECT_FALSE(channel.Close());
        // For the large plot, a further Write, a Drain and a Close have failed since the first
        // error, and the reason must still be the original one.
        EXPECT_EQ(channel.Failure().error, ENOSPC);
        EXPECT_EQ(channel.Device(), link.string());
        EXPECT_EQ(fs::read_symlink(link), "/dev/full");
        EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"full.plt"});
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST(FileChannel, NullDeviceTakesEverything)
{
    FileChannel channel("/dev/null");
    ASSERT_TRUE(channel.Open());
    EXPECT_TRUE(WriteAll(channel, LongPlot()));
    EXPECT_EQ(channel.Drain(0).kind, ChannelAnswer::kTaken);
    EXPECT_TRUE(channel.Close()); // fsync has nothing to do on it, which is no failure
    EXPECT_FALSE(channel.HasFailed());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(FileChannel, DashWritesToStandardOutputAndLeavesItOpen)
{
    ScratchDir scratch;
    const fs::path captured = scratch.Path() / "stdout";
    const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(into, 0);
    // Text already buffered for standard output would otherwise be flushed into the captured file.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(into, STDOUT_FILENO), 0);
    ::close(into);

    // Results are collected here and checked only once standard output is back. A failure message
    // would otherwise land in the captured file, and an early return would leave the output
    // redirected.
    bool opened = false, wrote = false, closed = false;
    ssize_t after = -1;
    std::string device;
    {
        FileChannel channel("-");
        device = channel.Device();
        opened = channel.Open();
        wrote = opened && WriteAll(channel, "IN;PD5,6;PU;PG;");
        closed = channel.Close();
        // Written straight to the descriptor after Close, so it succeeds only if the channel left
        // it open. The text is 11 bytes long.
        after = ::write(STDOUT_FILENO, "|still open", 11);
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    EXPECT_EQ(device, "standard output");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(closed);
    EXPECT_EQ(after, 11);
    EXPECT_EQ(ReadFile(captured), "IN;PD5,6;PU;PG;|still open");
}

namespace {

// The id of a process that has ended and been reaped.
pid_t DeadProcess()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Until it is reaped, an ended child still occupies its process id. After waitpid the id
    // belongs to no process, until the system hands it out again.
    return child;
}

} // namespace

// Runs that died (Ctrl-C, kill -9) left their hidden temporary files for good.
TEST(FileChannel, LeftoversOfDeadRunsAreRemovedAndNothingElse)
{
    ScratchDir scratch;
    const fs::path dir = scratch.Path();
    const std::string dead = std::to_string(DeadProcess());
    const std::string alive = std::to_string(::getpid());
    // The removable names are hidden and carry ".vellum-", a process id, a dash and six
    // characters, or end in ".vellum-lock". Two of them belong to other plots than out.plt, so the
    // clean-up covers the folder and not just the plot being written.
    const std::vector<std::string> leftovers = {".out.plt.vellum-" + dead + "-a1B2c3",
                                                ".other.plt.vellum-" + dead + "-zzzzzz", ".gone.plt.vellum-lock"};
    const std::vector<std::string> kept = {
        ".out.plt.vellum-" + alive + "-a1B2c3", // a run that still writes
        ".held.plt.vellum-" + dead + "-hhhhhh", // a run elsewhere holds it
        ".out.plt.x1y2z3",                      // not a name of ours
        ".out.plt.vellum-" + dead + "-short",   // nor this
        "notes.vellum-" + dead + "-abcdef",     // nor a file that is not hidden
    };
    for (const std::string& name : leftovers) WriteFile(dir / name, "IN;PU0,0;PD1", 0600);
    for (const std::string& name : kept) WriteFile(dir / name, "IN;PU0,0;PD1", 0600);
    // Index 1 is the ".held" entry, so the order of the list matters. An flock belongs to the open
    // file description, so this one conflicts with an attempt through another open even within the
    // same process, just as another program's lock would.
    const int held = ::open((dir / kept[1]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    FileChannel channel((dir / "out.plt").string());
    ASSERT_TRUE(channel.Open());
    EXPECT_TRUE(WriteAll(channel, "IN;PU;PG;"));
    EXPECT_TRUE(channel.Close());
    ::close(held);
    std::vector<std::string> expected = kept;
    expected.push_back("out.plt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir), expected);
}

// Two runs to one plot file both ended with status 0, the last one's file winning.
TEST(FileChannel, SecondRunToTheSamePlotFileIsTurnedAwayUntilTheFirstEnds)
{
    ScratchDir scratch;
    const fs::path target = scratch.Path() / "out.plt";
    FileChannel first(target.string());
    ASSERT_TRUE(first.Open());
    // Both channels live in one process, so the refusal cannot depend on the process ids being
    // different.
    FileChannel second(target.string());
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(second.Failure().Reason(), FileChannel::kBusyText);
    EXPECT_TRUE(WriteAll(first, "first"));
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(ReadFile(target), "first");
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"out.plt"}); // no lock file stays

    // The first two channels still exist here, so the claim on the file ends with Close and not
    // with the channel's destruction.
    FileChannel third(target.string());
    ASSERT_TRUE(third.Open());
    EXPECT_TRUE(WriteAll(third, "third"));
    EXPECT_TRUE(third.Close());
    EXPECT_EQ(ReadFile(target), "third");
}

// A FIFO with no reader, or one that reads nothing, blocked the plot without a word.
TEST(FileChannel, FifoThatTakesNothingIsAHoldTheWatcherEnds)
{
    ScratchDir scratch;
    const fs::path fifo = scratch.Path() / "plotter.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint64_t> asked;
    // Gets how long the destination has held, in milliseconds, and says whether to go on waiting:
    // 299 continues, 300 gives up. The recorded values show that it was asked.
    const auto patience = [&asked](uint64_t heldMs) {
        asked.push_back(heldMs);
        return heldMs < 300;
    };
    {
        FileChannel nobodyReads(fifo.string(), patience);
        EXPECT_FALSE(nobodyReads.Open());
        EXPECT_EQ(nobodyReads.Failure().Reason(), FileChannel::kGaveUpText);
        // The watcher has to be consulted repeatedly during the hold, not just once at its end.
        EXPECT_GE(asked.size(), 3u);
        // Without a watcher, the same FIFO is refused with a reason of its own instead of the one
        // for giving up.
        FileChannel unwatched(fifo.string());
        EXPECT_FALSE(unwatched.Open());
        EXPECT_EQ(unwatched.Failure().Reason(), "nobody reads from it");
    }
    asked.clear();
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // 100 bytes fit into the FIFO even though nobody reads, and still Close must fail, because
    // taken by the kernel is not taken by the reader. The large plot overfills the FIFO.
    for (const size_t size : {size_t{100}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        FileChannel readsNothing(fifo.string(), patience);
        ASSERT_TRUE(readsNothing.Open());
        WriteAll(readsNothing, std::string(size, 'x'));
        EXPECT_FALSE(readsNothing.Close());
        EXPECT_EQ(readsNothing.Failure().Reason(), FileChannel::kGaveUpText);
        EXPECT_FALSE(asked.empty());
        char drain[65536];
        // Empties the FIFO so the next size starts without old bytes. The read end is
        // non-blocking, so the loop ends when nothing is left.
        while (::read(reader, drain, sizeof drain) > 0) {}
    }
    ::close(reader);
}

// The hint named the group "root" of a folder that its group cannot write either.
TEST(FileChannel, PermissionHintNamesOnlyAGroupThatMayWrite)
{
    ScratchDir scratch;
    const group* other = ::getgrnam("dialout");
    if (!other) GTEST_SKIP() << "no group dialout here";
    // The expected hint. The group id is copied into the table up front, as getgrnam returns
    // static storage that later group lookups may overwrite.
    const struct {
        const char* name;
        mode_t folderMode;
        gid_t folderGroup;
        const char* group;
    } cases[] = {
        {"read-only", 0555, other->gr_gid, ""},
        {"not for the group", 0755, other->gr_gid, ""},
        {"the group may write", 0775, other->gr_gid, "dialout"},
        {"our own group", 0775, ::getegid(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch.Path() / c.name;
        fs::create_directory(folder);
        // A user id of -1 leaves the owner as it is. An ordinary user can hand the folder only to
        // a group they belong to. The mode follows separately because the umask trims the one
        // given at creation.
        ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), c.folderGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        // Filled in by hand, with no channel opened, so the superuser, whom permissions would not
        // stop, gets the same result. out.plt does not exist: the hint comes from the folder that
        // would hold it.
        vellum::ChannelFailure failure;
        failure.device = (folder / "out.plt").string();
        failure.error = EACCES;
        EXPECT_EQ(failure.OwningGroup(), c.group);
    }
}
