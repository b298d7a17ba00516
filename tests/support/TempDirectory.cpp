/*
 * Makes uniquely named directories for tests, and undoes at scope end what was put on disk or
 * changed in the process's working directory. Both destructors report failure on std::cerr instead
 * of throwing, which during unwinding would end the program.
 */
#include "TempDirectory.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

namespace tvtest {

std::string makeTempDirectory(const std::string& prefix) {
#ifdef _WIN32
    // No mkdtemp: try random names until one is new.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        // False means the directory already exists, so the loop draws another number; other errors
        // throw at once.
        if (std::filesystem::create_directory(path)) {
            return path.string();
        }
    }
    throw std::runtime_error("could not make a temporary directory");
#else
    // Under /tmp, whatever TMPDIR says: tests run the viewer as another user there.
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // Creates the directory and overwrites the six X's in place, so pattern then holds the real
    // path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
#endif
}

TempDirectory::~TempDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) {
        std::cerr << "could not remove " << path_ << ": " << error.message() << std::endl;
    }
}

InWorkingDirectory::InWorkingDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    // If this throws, the destructor never runs, and the working directory is still the old one.
    std::filesystem::current_path(path);
}

InWorkingDirectory::~InWorkingDirectory() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    if (error) {
        std::cerr << "could not go back to " << previous_ << ": " << error.message() << std::endl;
    }
}

} // namespace tvtest
