// The classic HP-GL reader names what it passes over during its own pass; those names must be the
// ones the separate scan (still used for the window's hint) finds in the same file.
#include "readers/extended/passed_over.h"
#include "readers/hpgl2reader.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The context only borrows names, so the vector must outlive the reader, which fills it while it
// parses; the drawing is thrown away. c_str() carries no length, so the text ends at its first
// zero byte, which the TextEndsAtZeroByte case relies on.
std::vector<std::string> NotedByReaderOfText(const std::string& text)
{
    std::vector<std::string> names;
    ReadContext context;
    context.passedOver = &names;
    CPolylineArray drawing;
    CHPGL2(&drawing, context).ReadText(text.c_str());
    return names;
}

// A failed read is reported but does not stop the helper, so the names noted up to then are still
// compared.
std::vector<std::string> NotedByReaderOfFile(const std::string& path)
{
    std::vector<std::string> names;
    ReadContext context;
    context.passedOver = &names;
    CPolylineArray drawing;
    EXPECT_TRUE(CHPGL2(&drawing, context).Read(path)) << path;
    return names;
}

// over lists each name once, in the order of first appearance: CI, SC, CI, PR, SC gives arcs, SC,
// PR. text is a std::string because it may hold a zero byte.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> over;
};

class ReaderAndScanPassOver : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderAndScanPassOver, NameTheSame)
{
    ScratchDir scratch;
    const std::string path = (scratch.Path() / "d.plt").string();
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the scan opens it.
    std::ofstream(path, std::ios::binary) << GetParam().text;
    EXPECT_EQ(NotedByReaderOfText(GetParam().text), GetParam().over);
    EXPECT_EQ(vellum::ClassicPassesOver(path, false), GetParam().over);
}

// Letters pair up from the left and a used letter is not used again: IPE is IP and a lone E, so no
// PE is found. The last case gives its length, 7, since the bare literal would stop at the zero
// byte and never test what follows it.
const Case kCases[] = {
    {"EachCommandOnce", "PE<=??;PR10,10;SC0,10,0,10;AA0,0,90;", {"PE", "PR", "SC", "arcs"}},
    {"AllArcCommandsAreArcs", "AR10,0,90;CI10;AA0,0,9;PR;", {"arcs", "PR"}},
    {"RepeatsKeepFirstOrder", "CI5;SC1,2,3,4;CI5;PR;SC-1,1,-1,1;", {"arcs", "SC", "PR"}},
    {"LowerCase", "pe;sc 1,2,3,4;", {"PE", "SC"}},
    {"ScalingOffOrWithoutNumbersIsNothing", "SC;SC ;SC,1;SCALE;SC", {}},
    {"ScalingAfterBlanks", "SC \t.5,1,0,1;", {"SC"}},
    {"AfterParametersWithoutSeparator", "PU0,0PE", {"PE"}},
    {"LetterPairsOverlapOnlyOneWay", "IPE;XPR1;APE", {}},
    {"LettersInLabelsAreText", "PU0,0;LBPE SC1 CI AR\x03", {}},
    {"LabelEndsAtSemicolon", "LBtext;PR1,1;", {"PR"}},
    {"LabelEndsAtChosenTerminator", "DT*;LBAB*PR;", {"PR"}},
    {"LetterAsTerminatorStartsNoCommand", "DTX;LBabXPE;LBcXCI5;", {"PE", "arcs"}},
    {"LabelRunsToTheEnd", "LBno end PE", {}},
    {"LettersInCommentsAreCommands", "CO\"PE and AR\";", {"PE", "arcs"}},
    {"LettersInEncodedPolylineAreCommands", "PE<=AAB;", {"PE", "arcs"}},
    {"TextEndsAtZeroByte", std::string("PR;\0PE;", 7), {"PR"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReaderAndScanPassOver, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ReaderAndScanPassOverFixtures, NameTheSameForEveryHpglFixture)
{
    // Only agreement between reader and scan is checked here, so without these counts a folder
    // with no plots would pass unnoticed.
    int files = 0, naming = 0;
    for (const auto& entry : fs::recursive_directory_iterator(VELLUM_FIXTURES)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plt") continue;
        const std::string path = entry.path().string();
        const std::vector<std::string> scanned = vellum::ClassicPassesOver(path, false);
        EXPECT_EQ(NotedByReaderOfFile(path), scanned) << path;
        ++files;
        if (!scanned.empty()) ++naming;
    }
    EXPECT_GT(files, 0);
    EXPECT_GT(naming, 0) << "no fixture names anything: the comparison above shows little";
}

TEST(ReaderPassOver, UnreadableFileNamesNothing)
{
    std::vector<std::string> names;
    ReadContext context;
    context.passedOver = &names;
    CPolylineArray drawing;
    EXPECT_FALSE(CHPGL2(&drawing, context).Read("/nonexistent/x.plt"));
    EXPECT_TRUE(names.empty());
}

} // namespace
