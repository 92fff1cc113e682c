// GUI tests: a real CPlotterApp under a display (Xvfb in scripts/test), with a private HOME so the
// operator's own configuration store is never touched.
#include "app/plotterapp.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The test binary is the program without its own main: wxGetApp() is the real application object.
wxIMPLEMENT_APP_NO_MAIN(CPlotterApp);

int main(int argc, char** argv)
{
    // The language test's restart starts this binary again as the program starts itself; that
    // instance only records the executable it runs from.
    if (const char* probe = std::getenv("VELLUM_RESTART_PROBE")) {
        std::ofstream(probe) << std::filesystem::read_symlink("/proc/self/exe").string();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    const ScratchDir home;
    if (home.Path().empty()) return 1;
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME"); // the history and the journal of plots go under HOME too
    // The program finds Hztxt.shx and Language/ in its working folder.
    std::filesystem::current_path(VELLUM_BIN_DIR);

    if (!wxEntryStart(argc, argv)) return 1;
    wxGetApp().StartUp();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
