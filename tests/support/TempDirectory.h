// Throw-away directories for tests, on any platform.
#pragma once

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

} // namespace tvtest
