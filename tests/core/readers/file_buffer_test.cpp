#include "readers/file_buffer.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Bytes that differ from page to page and contain no zero, so a wrong page or a zero shows.
std::string Pattern(size_t size)
{
    std::string text(size, 'x');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + (i * 7 + i / 4096) % 26);
    return text;
}

class FileBufferTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (scratch.Path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    ScratchDir scratch;
};

struct SizeCase {
    const char* name;
    size_t size;
    bool mapped;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class FileBufferSizes : public FileBufferTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FileBufferSizes, HoldsTheFileFollowedByAZeroByte)
{
    const std::string bytes = Pattern(GetParam().size);
    vellum::FileBuffer file;
    ASSERT_TRUE(file.Read(Write("f.plt", bytes)));
    EXPECT_EQ(file.Mapped(), GetParam().mapped);
    ASSERT_EQ(file.Size(), bytes.size());
    EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(file.Data()[bytes.size()], '\0');
}

const SizeCase kSizes[] = {
    {"Empty", 0, false},
    {"Small", 100, false},
    {"JustBelowMapping", 64 * 1024 - 1, false},
    {"Mapped", 64 * 1024, true},
    {"EndsOnPageBoundary", 64 * 4096, true},
    {"Large", 3 * 1024 * 1024 + 17, true},
};
INSTANTIATE_TEST_SUITE_P(Sizes, FileBufferSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FileBufferTest, WhatCannotBeReadAnswersFalse)
{
    vellum::FileBuffer file;
    EXPECT_FALSE(file.Read(""));
    EXPECT_FALSE(file.Read((scratch.Path() / "missing.plt").string()));
    EXPECT_FALSE(file.Read(scratch.Path().string()));
    EXPECT_EQ(file.Data(), nullptr);
}

TEST_F(FileBufferTest, PipesAndDevicesReadAsEmpty)
{
    const std::string fifo = (scratch.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing here, so that opening it to read does not wait for a writer.
    std::fstream writer(fifo, std::ios::in | std::ios::out);
    writer << "PU0,0;PD10,10;" << std::flush;
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        vellum::FileBuffer file;
        ASSERT_TRUE(file.Read(path)) << path;
        EXPECT_EQ(file.Size(), 0u) << path;
        EXPECT_EQ(file.Data()[0], '\0') << path;
    }
}

// The file is cut short after it was mapped: the bytes it kept read as they were, those it lost
// read as zeros, and the process lives on.
TEST_F(FileBufferTest, FileCutWhileMappedReadsZerosWhereItWasCut)
{
    for (const size_t cut : {size_t{0}, size_t{4096}, size_t{100000}, size_t{1000000} + 123}) {
        const std::string bytes = Pattern(2 * 1024 * 1024 + 5);
        const std::string path = Write("cut.plt", bytes);
        vellum::FileBuffer file;
        ASSERT_TRUE(file.Read(path));
        ASSERT_TRUE(file.Mapped());
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        size_t firstDifference = bytes.size();
        size_t zeros = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (file.Data()[i] == '\0')
                ++zeros;
            else if (file.Data()[i] != bytes[i] && firstDifference == bytes.size())
                firstDifference = i;
        }
        EXPECT_EQ(firstDifference, bytes.size()) << "cut at " << cut;
        EXPECT_EQ(zeros, bytes.size() - cut) << "cut at " << cut;
        EXPECT_EQ(file.Data()[bytes.size()], '\0');
    }
}

TEST_F(FileBufferTest, ForgottenBytesReadAsBefore)
{
    const std::string bytes = Pattern(1024 * 1024);
    vellum::FileBuffer file;
    ASSERT_TRUE(file.Read(Write("f.plt", bytes)));
    file.Forget(file.Data() + 700000);
    file.Forget(file.Data() + 300000); // behind what was given back already: nothing to do
    EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), bytes.size()), 0);
}

volatile sig_atomic_t foreignBusErrors = 0;
void CountBusError(int, siginfo_t*, void*) { foreignBusErrors = foreignBusErrors + 1; }

// A bus error that has nothing to do with a mapped file goes to the handler that was there
// before; that handler is back in place once no file is mapped.
TEST_F(FileBufferTest, BusErrorsElsewhereGoToTheHandlerBefore)
{
    struct sigaction mine {
    }, saved{}, now{};
    mine.sa_sigaction = CountBusError;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGBUS, &mine, &saved), 0);
    foreignBusErrors = 0;
    {
        vellum::FileBuffer file;
        ASSERT_TRUE(file.Read(Write("f.plt", Pattern(128 * 1024))));
        ASSERT_TRUE(file.Mapped());
        ASSERT_EQ(sigaction(SIGBUS, nullptr, &now), 0);
        EXPECT_NE(now.sa_sigaction, CountBusError);
        raise(SIGBUS);
        EXPECT_EQ(foreignBusErrors, 1);
    }
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &now), 0);
    EXPECT_EQ(now.sa_sigaction, CountBusError);
    sigaction(SIGBUS, &saved, nullptr);
}

} // namespace
