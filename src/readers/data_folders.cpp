/*
 * Builds ordered lists of folders that may hold data files and picks the first one that has a
 * given file. FontFolders and CatalogFolders put entries relative to the working folder first and
 * the results of InstalledDataFolders, extended by a subfolder, last. The lists come from path
 * text alone; the disk is asked only in FindDataFile, so a listed folder need not exist.
 */
#include "readers/data_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vellum {

namespace {

void AddOnce(std::vector<std::string>& folders, const fs::path& folder)
{
    // The comparison is by text, so ".." must be folded first: /usr/bin/../share becomes
    // /usr/share and matches the configured folder.
    const std::string normal = folder.lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
}

std::vector<std::string> Under(const std::vector<std::string>& folders, const char* sub)
{
    std::vector<std::string> out;
    for (const std::string& folder : folders) out.push_back((fs::path(folder) / sub).string());
    return out;
}

} // namespace

InstallLayout BuiltInstallLayout()
{
    // Given by the build from its install folders.
    return InstallLayout{VELLUM_INSTALL_BINDIR, VELLUM_INSTALL_DATADIR};
}

std::vector<std::string> InstalledDataFolders(const std::string& executableDir, const InstallLayout& layout)
{
    std::vector<std::string> folders;
    // For /usr/bin and /usr/share this is ../share, so an executable in /opt/v/bin yields
    // /opt/v/share. It is empty when one folder is absolute and the other relative.
    const fs::path fromBin = fs::path(layout.dataDir).lexically_relative(layout.binDir);
    if (!executableDir.empty() && !fromBin.empty()) AddOnce(folders, fs::path(executableDir) / fromBin);
    AddOnce(folders, layout.dataDir);
    return folders;
}

std::vector<std::string> FontFolders(const std::string& executableDir, const InstallLayout& layout)
{
    std::vector<std::string> folders{"."};
    if (!executableDir.empty()) folders.push_back(executableDir);
    for (const std::string& data : Under(InstalledDataFolders(executableDir, layout), "vellum"))
        folders.push_back(data);
    return folders;
}

std::vector<std::string> CatalogFolders(const std::string& executableDir, const InstallLayout& layout)
{
    std::vector<std::string> folders{"Language", "../Language"};
    if (!executableDir.empty()) folders.push_back((fs::path(executableDir) / "Language").string());
    for (const std::string& data : Under(InstalledDataFolders(executableDir, layout), "locale"))
        folders.push_back(data);
    return folders;
}

std::string FindDataFile(const std::vector<std::string>& folders, const std::string& name)
{
    for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / name;
        std::error_code ec;
        // With the error_code, a folder that cannot be examined counts as not having the file
        // instead of throwing.
        if (fs::is_regular_file(path, ec)) return path.string();
    }
    return {};
}

} // namespace vellum
