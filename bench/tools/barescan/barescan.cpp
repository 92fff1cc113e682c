// barescan FILE: maps the file and turns every run of digits (with a leading minus) into an int
// with std::from_chars, nothing else; prints how many numbers it found and their sum. The time a
// fresh process of it takes is the floor a reader of the same file is measured against.
#include <charconv>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: barescan FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<size_t>(st.st_size);
    int64_t count = 0, sum = 0;
    if (size > 0) {
        void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            std::perror(argv[1]);
            return 1;
        }
        madvise(view, size, MADV_SEQUENTIAL);
        const char* p = static_cast<const char*>(view);
        const char* end = p + size;
        while (p < end) {
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                int value = 0;
                const auto result = std::from_chars(p, end, value);
                if (result.ptr != p) {
                    ++count;
                    sum += value;
                    p = result.ptr;
                    continue;
                }
            }
            ++p;
        }
    }
    std::printf("%lld numbers, sum %lld\n", static_cast<long long>(count), static_cast<long long>(sum));
    return 0;
}
