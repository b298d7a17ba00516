// Where the viewer finds its shader files and keeps the panel layout, whether it
// runs from the build tree, an installed tree or the Windows zip.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Folders searched after the working directory: beside the executable (the build
// tree, the Windows zip), then an installed tree's <prefix>/share/telluvane/shaders.
std::vector<std::filesystem::path> shaderFolders(const std::filesystem::path& executableFolder);

// The bare name when the working directory holds something by that name, or when
// no folder does (so that the read fails and is reported as ever); otherwise the
// file's path in the first folder that holds it.
std::string findShaderFile(const std::string& name, const std::vector<std::filesystem::path>& folders);

// findShaderFile over the folders of this executable.
std::string shaderFile(const std::string& name);

// The user's configuration folder under the XDG rules: $XDG_CONFIG_HOME when it is
// an absolute path, else $HOME/.config; nothing without either. Null means unset.
std::optional<std::filesystem::path> xdgConfigFolder(const char* xdgConfigHome, const char* home);

// Where the UI library keeps the panel layout: "imgui.ini" in the working directory
// for a build-tree copy; for an installed copy, imgui.ini in the user's
// configuration folder, which this makes. Nothing when that folder cannot be had
// or written; the reason goes to standard error.
std::optional<std::string> panelLayoutFile();
