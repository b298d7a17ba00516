// The viewer's shader files, for the tests and benchmarks that start a viewer in a
// folder of their own: the viewer reads them by relative name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The eight shader files the viewer reads.
const std::vector<std::string>& shaderFileNames();

// Copies the eight shader files from the source tree into `dir`.
void copyShaderFiles(const std::filesystem::path& dir);
