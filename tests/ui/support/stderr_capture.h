#pragma once
// What the process writes to standard error while an object of this kind lives: GTK reports its
// warnings there, past the toolkit's log.
#include "support/read_all.h"
#include "support/scratch_dir.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class StderrCapture {
public:
    StderrCapture()
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { Stop(); }
    // Gives standard error back; what was written meanwhile.
    std::string Stop()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
            captured = ReadAll(path);
        }
        return captured;
    }

private:
    ScratchDir scratch;
    const std::filesystem::path path = scratch.Path() / "stderr";
    std::string captured;
    int saved = -1;
};
