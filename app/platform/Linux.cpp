// The executable's folder and the user's configuration folder on Linux.
#include "Folders.h"

#include "DataFiles.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path executableFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

std::optional<fs::path> userConfigFolder() {
    return xdgConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// <prefix>/bin/telluvane beside <prefix>/share/telluvane: the build tree has no such folder.
bool isInstalledCopy(const fs::path& executableFolder) {
    std::error_code error;
    return executableFolder.filename() == "bin" &&
           fs::is_directory(executableFolder.parent_path() / "share" / "telluvane" / "shaders", error);
}
