#pragma once
// A file read in chunks that end after a line end (or at the end of the file), each followed by
// a zero byte, so a scanner can treat a chunk as zero-terminated text. Only a line longer than
// the buffer makes it grow; memory stays at about one chunk instead of the whole file.
#include <cstddef>
#include <string>

namespace vellum {

class LineChunks {
public:
    LineChunks() = default;
    LineChunks(const LineChunks&) = delete;
    LineChunks& operator=(const LineChunks&) = delete;
    ~LineChunks();

    // False for an empty path, a folder or a file that cannot be opened.
    bool Open(const std::string& path);
    // Keeps the bytes from keep to the end of the current chunk, loads the next chunk after them
    // and returns where the kept bytes now begin; false at the end of the file or on a read error.
    bool Next(const char*& keep);
    const char* End() const { return chunkEnd; } // the zero byte after the current chunk

private:
    bool ReadMore();

    int fd = -1;
    size_t fileSize = 0;
    char* buffer = nullptr;   // malloc'd, so a long line grows it in place (realloc)
    size_t capacity = 0;      // bytes the buffer holds, the closing zero included
    size_t filled = 0;        // bytes read into the buffer
    size_t chunkLength = 0;   // bytes of the current chunk, at the start of the buffer
    char savedByte = '\0';    // the byte the closing zero covers
    const char* chunkEnd = nullptr;
    bool atEnd = false;
};

} // namespace vellum
