// Throw-away directories for tests, on any platform.
#pragma once

#include <filesystem>
#include <string>

namespace tvtest {

// Makes a fresh temporary directory and returns its path.
std::string makeTempDirectory(const std::string& prefix = "telluvane");

// A fresh temporary directory, removed with everything in it when this goes.
class TempDirectory {
public:
    explicit TempDirectory(const std::string& prefix = "telluvane") : path_(makeTempDirectory(prefix)) {}
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The working directory moved to `path` for a scope and put back however the scope
// ends: the viewer reads its shaders by relative name, and a test that throws must not
// leave the next one in its folder.
class InWorkingDirectory {
public:
    explicit InWorkingDirectory(const std::string& path);
    ~InWorkingDirectory();
    InWorkingDirectory(const InWorkingDirectory&) = delete;
    InWorkingDirectory& operator=(const InWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace tvtest
