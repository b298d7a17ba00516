// What the code under test writes to std::cout, kept from the console. The viewer
// writes its lines through std::cout alone, so swapping the stream's buffer is
// enough and needs no file descriptor tricks on any platform.
#pragma once

#include <functional>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace tvtest {

// Captures std::cout from construction until it goes.
class CapturedCout {
public:
    CapturedCout() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
    ~CapturedCout() { std::cout.rdbuf(previous_); }
    CapturedCout(const CapturedCout&) = delete;
    CapturedCout& operator=(const CapturedCout&) = delete;

    // Everything written so far.
    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

// What `body` writes to std::cout.
inline std::string captureCout(const std::function<void()>& body) {
    const CapturedCout captured;
    body();
    return captured.text();
}

} // namespace tvtest
