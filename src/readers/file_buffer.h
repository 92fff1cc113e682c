#pragma once
// A whole file read into memory in one go, followed by one zero byte, for the drawing readers.
#include <cstddef>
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
    void Release();

private:
    char* bytes = nullptr;
    size_t size = 0;
    size_t mapped = 0; // length of the anonymous mapping that holds the bytes
};

} // namespace vellum
