#pragma once
// Where both programs find the data shipped with them: the big font Hztxt.shx and the "Plotter"
// message catalogs. The working folder comes first, then the folder of the executable, then the
// installed data folder, so a build runs from its own folder and an installed program from any
// folder.
#include <string>
#include <vector>

namespace vellum {

// The bin and data folders the build installs into (absolute, e.g. /usr/bin and /usr/share).
struct InstallLayout {
    std::string binDir;
    std::string dataDir;
};

// The layout this build was configured with.
InstallLayout BuiltInstallLayout();

// The installed data folder as seen from an executable in executableDir: first the one at the
// place the layout puts it relative to the executable's folder, so a tree installed under DESTDIR
// or moved as a whole finds its own data, then the configured one. Each folder once.
std::vector<std::string> InstalledDataFolders(const std::string& executableDir,
                                              const InstallLayout& layout = BuiltInstallLayout());

// The folders that may hold Hztxt.shx, in search order: ".", executableDir, <data>/vellum.
std::vector<std::string> FontFolders(const std::string& executableDir,
                                     const InstallLayout& layout = BuiltInstallLayout());

// The catalog lookup prefixes, in search order: "Language" and "../Language" (from the working
// folder), executableDir/Language, <data>/locale. Under a prefix the toolkit reads
// <lang>/LC_MESSAGES/Plotter.mo or <lang>/Plotter.mo.
std::vector<std::string> CatalogFolders(const std::string& executableDir,
                                        const InstallLayout& layout = BuiltInstallLayout());

// folder/name for the first folder that holds a regular file of that name; empty when none does.
std::string FindDataFile(const std::vector<std::string>& folders, const std::string& name);

} // namespace vellum
