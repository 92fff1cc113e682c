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
// The channel never holds: every write is taken whole or fails, and a failure is final.
#include "output/channel.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vellum {

class FileChannel final : public Channel {
public:
    // path as the operator gave it; "-" is standard output. Nothing is touched before Open.
    explicit FileChannel(std::string path);
    // A plot file still open is abandoned: its temporary file goes and the old file stays.
    ~FileChannel() override;
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    // False, with Failure() set, when the path cannot be written.
    bool Open();
    bool IsOpen() const { return file != nullptr; }

    // Open and not failed.
    bool IsReady() override;
    void WaitReady(uint32_t) override {}
    // Takes all of bytes, or answers failed (and so does every later write).
    ChannelAnswer Write(std::string_view bytes, uint32_t ms) override;
    ChannelAnswer Drain(uint32_t ms) override;
    // Finishes the file; true when all of it reached its place.
    bool Close() override;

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

    std::string path;
    Kind kind = Kind::kReplace;
    std::string target;   // the file a replacing channel renames into at Close
    std::string tempPath; // where it is written until then
    FILE* file = nullptr;
    std::vector<char> buffer;
    uint64_t written = 0;   // handed to the stream so far
    uint64_t flushedTo = 0; // where the disk has been asked to start writing up to
};

} // namespace vellum
