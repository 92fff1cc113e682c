#include "readers/data_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A working folder, an executable's folder in a tree staged under another root (as DESTDIR
// leaves it) and the folder the build installs to, all in one scratch folder. The test runs in
// the working folder.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        work = scratch.Path() / "work";
        exe = scratch.Path() / "stage/opt/vellum/bin";
        layout = {(scratch.Path() / "opt/vellum/bin").string(), (scratch.Path() / "opt/vellum/share").string()};
        for (const fs::path& dir : {work, exe, exe / "../share/vellum", fs::path(layout.dataDir) / "vellum"})
            fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(work);
    }
    void TearDown() override { fs::current_path(previous); }

    ScratchDir scratch;
    fs::path work, exe, previous;
    vellum::InstallLayout layout;
};

TEST_F(DataFolders, FontIsTakenFromWorkingFolderThenBesideProgramThenInstalledData)
{
    const fs::path staged = (exe / "../share/vellum/Hztxt.shx").lexically_normal();
    const fs::path installed = fs::path(layout.dataDir) / "vellum/Hztxt.shx";
    // Each copy, from the first searched; each step removes the copy just found.
    const std::vector<std::pair<fs::path, std::string>> copies = {
        {work / "Hztxt.shx", "./Hztxt.shx"},
        {exe / "Hztxt.shx", (exe / "Hztxt.shx").string()},
        {staged, staged.string()},
        {installed, installed.string()},
    };
    for (const auto& copy : copies) std::ofstream(copy.first) << "font";

    for (const auto& [file, expected] : copies) {
        EXPECT_EQ(vellum::FindDataFile(vellum::FontFolders(exe.string(), layout), "Hztxt.shx"), expected);
        fs::remove(file);
    }
    EXPECT_EQ(vellum::FindDataFile(vellum::FontFolders(exe.string(), layout), "Hztxt.shx"), "");

    // A folder of that name is no font.
    fs::create_directory(work / "Hztxt.shx");
    EXPECT_EQ(vellum::FindDataFile(vellum::FontFolders(exe.string(), layout), "Hztxt.shx"), "");
}

TEST_F(DataFolders, CatalogsAreLookedUpFromWorkingFolderThenBesideProgramThenInstalledLocale)
{
    const std::vector<std::string> staged = {
        "Language",
        "../Language",
        (exe / "Language").string(),
        (scratch.Path() / "stage/opt/vellum/share/locale").string(),
        (fs::path(layout.dataDir) / "locale").string(),
    };
    EXPECT_EQ(vellum::CatalogFolders(exe.string(), layout), staged);

    // Installed where it was built for, the program sees one installed folder, not two.
    const std::vector<std::string> inPlace = {
        "Language",
        "../Language",
        layout.binDir + "/Language",
        layout.dataDir + "/locale",
    };
    EXPECT_EQ(vellum::CatalogFolders(layout.binDir, layout), inPlace);
}

} // namespace
