// Small text helpers for tests that write input files and read console output.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace tvtest {

// Replaces the file's contents byte for byte.
inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

// How often needle occurs in text, overlapping occurrences included.
inline std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace tvtest
