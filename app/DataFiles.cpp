#include "DataFiles.h"

#include "Folders.h"

#include <fstream>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Anything by that name counts, a directory or a dangling link too: it is what
// the user put there, and its read failure is reported rather than passed over.
bool holds(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

std::vector<fs::path> shaderFolders(const fs::path& executableFolder) {
    if (executableFolder.empty()) {
        return {};
    }
    return {executableFolder, executableFolder.parent_path() / "share" / "telluvane" / "shaders"};
}

std::string findShaderFile(const std::string& name, const std::vector<fs::path>& folders) {
    if (holds(name)) {
        return name;
    }
    for (const fs::path& folder : folders) {
        if (holds(folder / name)) {
            return (folder / name).string();
        }
    }
    return name;
}

std::string shaderFile(const std::string& name) {
    static const std::vector<fs::path> folders = shaderFolders(executableFolder());
    return findShaderFile(name, folders);
}

std::optional<fs::path> xdgConfigFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
        return fs::path(xdgConfigHome) / "telluvane";
    }
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".config" / "telluvane";
    }
    return std::nullopt;
}

std::optional<std::string> panelLayoutFile() {
    if (!isInstalledCopy(executableFolder())) {
        return "imgui.ini";
    }
    const std::optional<fs::path> folder = userConfigFolder();
    if (!folder) {
        std::cerr << "Panel layout not saved: no home or configuration folder is set" << std::endl;
        return std::nullopt;
    }
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) {
        std::cerr << "Panel layout not saved: cannot create " << folder->string() << ": " << error.message()
                  << std::endl;
        return std::nullopt;
    }
    // The UI library would fail to save without a word; find out now, once. Opening
    // for appending keeps a saved layout as it is; a probe file made here goes again,
    // as the library misreads an empty layout file.
    const fs::path file = *folder / "imgui.ini";
    const bool existed = fs::exists(file, error);
    if (!std::ofstream(file, std::ios::app)) {
        std::cerr << "Panel layout not saved: cannot write " << file.string() << std::endl;
        return std::nullopt;
    }
    if (!existed) {
        fs::remove(file, error);
    }
    return file.u8string();
}
