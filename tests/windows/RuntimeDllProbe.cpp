// Linked the default way, a C++ DLL imports the MinGW C++ runtime: the import
// check must reject it.
#include <string>

__declspec(dllexport) std::size_t probeLength(const char* text) {
    return std::string(text).size();
}
