// What the viewer asks of the operating system to find its files: one source file
// per platform, chosen by the build.
#pragma once

#include <filesystem>
#include <optional>

// The folder of the running executable; empty when it cannot be had.
std::filesystem::path executableFolder();

// The folder the platform keeps a user's settings in for this program.
std::optional<std::filesystem::path> userConfigFolder();

// True for a copy whose layout belongs in the user's configuration folder.
bool isInstalledCopy(const std::filesystem::path& executableFolder);
