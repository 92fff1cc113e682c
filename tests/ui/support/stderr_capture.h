#pragma once
// What the process writes to standard error while an object of this kind lives: GTK reports its
// warnings there, past the toolkit's log.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class StderrCapture {
public:
    StderrCapture()
    {
        char name[] = "/tmp/vellum-stderr-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture()
    {
        Stop();
        unlink(path.c_str());
    }
    // Gives standard error back; what was written meanwhile.
    std::string Stop()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
            std::ifstream in(path);
            std::ostringstream text;
            text << in.rdbuf();
            captured = text.str();
        }
        return captured;
    }

private:
    std::string path;
    std::string captured;
    int saved = -1;
};
