#pragma once
// The shipped big font, loaded once from beside the fuzzer (the build copies it there), so that
// text in the inputs is stroked too. Null when it is not there.
#include "readers/shx.h"

#include <filesystem>

inline const CSHX* ShippedFont()
{
    static CSHX font;
    static const bool loaded =
        font.Load((std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Hztxt.shx").string());
    return loaded ? &font : nullptr;
}
