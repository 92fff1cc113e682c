#pragma once
// FileChannel: the plot file. What the path names decides, at Open, where the bytes go:
//
//   a regular file, or nothing yet   written beside it under a temporary name and renamed into
//                                    place at Close, so an old plot file survives until the new
//                                    one is complete; a replaced file keeps its mode and owner
//   a symbolic link (or a chain)     its final target is replaced that way; the link stays
//   a device, a FIFO or a socket     written straight into; nothing is renamed or removed
//   "-"                              standard output, written straight into and left open
//   a folder                         Open fails with EISDIR
//
// A replaced file is written by one run at a time: a lock file beside it (".NAME.vellum-lock")
// turns a second run away. The temporary file is ".NAME.vellum-PID-XXXXXX"; those of runs that
// died are removed by the next run into the same folder, once no process holds them.
//
// Every write is taken whole or fails, and a failure is final. A FIFO or device that takes
// nothing holds the write, and the hold watcher is asked every 100 ms whether to go on; Close
// waits in the same way for a FIFO's reader or a terminal's line to take what they still hold.
#include "output/channel.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vellum {

class FileChannel final : public Channel {
public:
    // Asked while the target takes nothing, with how long it has; false gives up (the write fails).
    using HoldWatcher = std::function<bool(uint64_t heldMs)>;

    // path as the operator gave it; "-" is standard output. Nothing is touched before Open.
    // Without a watcher a FIFO nobody reads is refused at Open and a hold is waited out.
    explicit FileChannel(std::string path, HoldWatcher watcher = nullptr);
    // A plot file still open is abandoned: its temporary file goes and the old file stays.
    ~FileChannel() override;
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    // False, with Failure() set, when the path cannot be written.
    bool Open();
    bool IsOpen() const { return file != nullptr || directFd >= 0; }

    // Open and not failed.
    bool IsReady() override;
    void WaitReady(uint32_t) override {}
    // Takes all of bytes, or answers failed (and so does every later write).
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    ChannelAnswer Drain(uint32_t ms) override;
    // Finishes the file; true when all of it reached its place.
    bool Close() override;
    // A replaced file stays as it was and the temporary file goes; a device gets what was written.
    void Abandon() override;

    static constexpr const char* kBusyText = "another run is writing this plot file";
    static constexpr const char* kGaveUpText = "gave up waiting for it to take the plot";

private:
    enum class Kind {
        kReplace,
        kDirect,
        kStandardOutput
    };

    bool OpenReplacing(const std::string& target, const struct stat* existing);
    bool OpenDirect(const std::string& target, bool socket);
    bool OpenStandardOutput();
    bool StartStream(int fd);
    bool FailOpen(int error, const char* what);
    // Takes the lock file beside target; false when another run holds it or it cannot be made.
    bool Lock(const std::string& folder, const std::string& name);
    void Unlock();
    // Writes what the direct buffer holds, waiting out holds as the watcher allows.
    bool FlushDirect();
    // Waits for a FIFO's reader or a terminal's line to take what they still hold.
    bool AwaitTaken();
    // Asks the watcher after a hold of heldMs; false with the failure set when it gives up.
    bool GoOnHolding(uint64_t heldMs);

    std::string path;
    HoldWatcher watcher;
    Kind kind = Kind::kReplace;
    std::string target;   // the file a replacing channel renames into at Close
    std::string tempPath; // where it is written until then
    std::string lockPath;
    int lockFd = -1;
    FILE* file = nullptr; // a replaced file and standard output
    int directFd = -1;    // a device, FIFO or socket: written without blocking
    std::vector<char> buffer;
    size_t directUsed = 0;  // bytes of buffer waiting for the device
    uint64_t written = 0;   // handed to the stream so far
    uint64_t flushedTo = 0; // where the disk has been asked to start writing up to
};

} // namespace vellum
