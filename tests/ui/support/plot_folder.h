#pragma once
// A plot folder of small files made for one test, inside a scratch folder of its own, removed
// afterwards.
#include "support/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

class TempPlotFolder {
    ScratchDir scratch; // made first: root and path lie in it

public:
    explicit TempPlotFolder(const std::string& leaf = "plots") : root(scratch.Path()), path(root / leaf)
    {
        std::filesystem::create_directories(path);
    }

    void Write(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << content;
    }

    const std::filesystem::path root;
    const std::filesystem::path path;
};

// HP-GL of a closed rectangle from (0, 0) to (x, y) with its diagonal; coordinates are drawing units.
inline std::string RectanglePlt(long x, long y)
{
    const std::string xs = std::to_string(x), ys = std::to_string(y);
    return "IN;PU0,0;PD" + xs + ",0," + xs + "," + ys + ",0," + ys + ",0,0," + xs + "," + ys + ";";
}

// With the default settings a block is 15748 units along the paper and 47244 across it.
constexpr long BLOCK_LENGTH = 15748;
constexpr long BLOCK_WIDTH = 47244;

// A rectangle just over two blocks long and one block wide: two strips of three blocks.
inline std::string TwoStripMarkerPlt() { return RectanglePlt(2 * BLOCK_LENGTH + 11, BLOCK_WIDTH + 11); }
