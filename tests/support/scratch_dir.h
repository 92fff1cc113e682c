#pragma once
// A private temporary folder, removed with its content afterwards. Each test gets its own, since
// ctest runs tests of one suite side by side.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchDir {
public:
    ScratchDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "vellum-test-XXXXXX").string();
        if (mkdtemp(name.data())) dir = name;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return dir; }

private:
    std::filesystem::path dir;
};
