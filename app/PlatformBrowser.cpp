// The executable's folder and the user's configuration folder in the browser.
#include "Platform.h"

namespace fs = std::filesystem;

// The page packs the shader files into the root folder, the working directory.
fs::path executableFolder() {
    return {};
}

// A folder the page keeps in the browser's storage where it may (layout-storage.js).
std::optional<fs::path> userConfigFolder() {
    return fs::path("/config");
}

bool isInstalledCopy(const fs::path&) {
    return true;
}
