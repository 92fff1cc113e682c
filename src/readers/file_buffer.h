#pragma once
// A whole file in memory, followed by one zero byte, for the drawing readers and the big font.
// A large regular file is mapped read-only instead of copied; a small one, or one that cannot be
// mapped, is read into a buffer. Pipes and devices read as empty rather than without end.
//
// A mapped file that shrinks while it is held (truncated by another program) does not bring the
// process down: the bytes it lost read as zeros, which the readers take as the end of the text.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum {

class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer() { Release(); }

    // False for an empty path, a folder or a file that cannot be opened or read.
    bool Read(const std::string& path);
    const char* Data() const { return bytes; }
    size_t Size() const { return size; } // without the closing zero byte
    bool Mapped() const { return mapped != 0; }
    // Lets the system take back the mapped pages wholly before upTo: a reader that goes through a
    // large file once then holds a window of it rather than all of it. Those bytes can still be
    // read (they come back from the file); nothing happens for a file that was read, not mapped.
    void Forget(const char* upTo);
    void Release();

private:
    bool ReadCopy(int fd, size_t expected);

    const char* bytes = nullptr;
    size_t size = 0;
    char* copy = nullptr; // the buffer of a file that was read
    size_t mapped = 0;    // length of the mapping of a file that was mapped
    size_t forgotten = 0; // bytes at the start of the mapping already given back
};

// What tells one state of a file from another: which file it is (device and inode), its size and
// its modification time. Equal stamps: the same file, unchanged as far as the system can tell.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1; // -1: there was no file to look at
    int64_t modifiedNs = 0;

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of what path names now, or of an open descriptor; the empty stamp when there is none.
FileStamp StampOfPath(const std::string& path);
FileStamp StampOfDescriptor(int fd);

// The system's error number when path cannot be opened for reading, 0 when it can: the reason
// to give for a drawing that could not be read.
int OpenError(const std::string& path);

} // namespace vellum
