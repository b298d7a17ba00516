// The executable's folder and the user's configuration folder on Windows.
#include "Folders.h"

#include <cstdlib>
#include <windows.h>

namespace fs = std::filesystem;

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
