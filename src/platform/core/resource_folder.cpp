/*
 * Finds the folder that the game's data is read from and remembers it. A folder from the command
 * line comes first, then one from the environment, and a folder given either way is the only one
 * tried. Without them the search starts from the program's own location. resourceFolder makes the
 * choice on first use, unless setResourceFolder has already set one.
 */
#include "platform/core/resource_folder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "build_paths.h"

namespace fs = std::filesystem;

namespace ink {

namespace {

// What a resources folder must hold to start the game at all.
constexpr const char* kRequiredFiles[] = {"ProjectSettings.json", "scenes/GamePlay.json",
                                          "TextAsset/Level.json", "Localization/English.json",
                                          "Level/Level1.json"};
// Joined to the program's folder and normalised: /usr/bin gives /usr/share/inkguard.
constexpr const char* kInstalledBesideBinary = "../share/inkguard";

fs::path executableFolder() {
    // On Linux this link names the running binary. A failed read gives an empty path, meaning
    // unknown.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Compares the folders on disk, so two spellings or a symlink still match; an error counts as
    // different.
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// Unset means no choice has been made yet, which is distinct from an empty string.
std::optional<std::string>& chosen() {
    static std::optional<std::string> folder;
    return folder;
}

}  // namespace

std::string missingResources(const std::string& folder) {
    // With an error code, a path that can't be examined counts as missing instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return "no such folder";
    std::string missing;
    for (const char* file : kRequiredFiles)
        if (!fs::is_regular_file(fs::path(folder) / file, ec))
            missing += missing.empty() ? file : std::string(", ") + file;
    return missing.empty() ? std::string() : "no " + missing;
}

ResourceFolderChoice chooseResourceFolder(const std::string& commandLineFolder) {
    ResourceFolderChoice choice;
    auto usable = [&choice](const std::string& folder, const std::string& from) {
        std::string why = missingResources(folder);
        if (why.empty()) {
            choice.folder = folder;
            return true;
        }
        choice.tried.push_back(folder + " (" + from + ": " + why + ")");
        return false;
    };
    const char* env = std::getenv("INKGUARD_RESOURCES");
    bool found = false;
    if (!commandLineFolder.empty()) {
        found = usable(commandLineFolder, "--resources");
    } else if (env && *env) {
        found = usable(env, "INKGUARD_RESOURCES");
    } else {
        fs::path exeFolder = executableFolder();
        // When the program's folder is unknown, sameFolder below fails too, so nothing is tried at
        // all.
        if (!exeFolder.empty())
            found = usable((exeFolder / kInstalledBesideBinary).lexically_normal().string(), "installed");
        // The checkout serves only the binaries of its own build folder, so an installed
        // copy never reads the tree it was built from.
        if (!found && sameFolder(exeFolder, fs::path(INKGUARD_BINARY).parent_path()))
            found = usable(INKGUARD_RESOURCES_DIR, "source tree");
    }
    if (!found) {
        choice.error = "no usable resources folder; tried";
        for (size_t i = 0; i < choice.tried.size(); ++i) {
            choice.error += i ? "; " : " ";
            choice.error += choice.tried[i];
        }
        if (choice.tried.empty()) choice.error += " nothing (the program's own folder is unknown)";
    }
    return choice;
}

const std::string& resourceFolder() {
    auto& folder = chosen();
    // The command line is not known here, so a folder from it must be set before the first call.
    // If the search fails, its error is dropped and the source tree's path is used.
    if (!folder) {
        ResourceFolderChoice choice = chooseResourceFolder("");
        folder = choice.folder.empty() ? std::string(INKGUARD_RESOURCES_DIR) : choice.folder;
    }
    return *folder;
}

void setResourceFolder(std::string folder) {
    chosen() = std::move(folder);
}

}  // namespace ink
