// The executable's folder and the user's configuration folder, per platform.
#include "DataFiles.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32

fs::path executableFolder() {
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) {
        return {};
    }
    return fs::path(std::wstring(buffer, length)).parent_path();
}

std::optional<fs::path> userConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return std::nullopt;
    }
    return fs::path(appData) / L"telluvane";
}

// On Windows every copy is the zip's: the layout goes to %APPDATA%.
bool isInstalledCopy(const fs::path&) {
    return true;
}

#elif defined(__EMSCRIPTEN__)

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

#else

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

#endif
