#pragma once
// A whole file read into memory in one go, followed by one zero byte, for the drawing readers.
#include <cstddef>
#include <memory>
#include <string>

namespace vellum {

class FileBuffer {
public:
    // False for an empty path, a folder or a file that cannot be opened or read.
    bool Read(const std::string& path);
    const char* Data() const { return bytes.get(); }
    size_t Size() const { return size; } // without the closing zero byte
    void Release()
    {
        bytes.reset();
        size = 0;
    }

private:
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

} // namespace vellum
