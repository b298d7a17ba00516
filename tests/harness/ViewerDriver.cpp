#include "ViewerDriver.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace tvtest {

std::vector<std::pair<std::string, std::string>> mesaVersionOverride(const std::string& glVersion) {
    std::string glslVersion = glVersion + "0";
    glslVersion.erase(std::remove(glslVersion.begin(), glslVersion.end(), '.'), glslVersion.end());
    return {{"MESA_GL_VERSION_OVERRIDE", glVersion}, {"MESA_GLSL_VERSION_OVERRIDE", glslVersion}};
}

std::pair<std::string, std::string> withoutLeakCheckAtExit() {
    // Read after ASAN_OPTIONS, so it wins over the run's own setting there.
    const char* options = std::getenv("LSAN_OPTIONS");
    return {"LSAN_OPTIONS",
            (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") + "detect_leaks=0"};
}

void ViewerDriver::holdKey(const std::string& key, std::chrono::milliseconds duration) {
    pressKey(key);
    std::this_thread::sleep_for(duration);
    // The keyboard is polled once a frame, and a press and release that both land
    // between two polls are never seen: hold on until two more frames are out.
    try {
        requireFrames(2);
    } catch (...) {
        releaseKey(key);
        throw;
    }
    releaseKey(key);
}

Image ViewerDriver::currentScreenshot(const std::function<bool(const Image&, const Image&)>& same) {
    requireFrames(1);
    Image last = screenshot();
    const auto since = std::chrono::steady_clock::now();
    for (long shots = 1;; ++shots) {
        requireFrames(1);
        Image next = screenshot();
        if (next.width == last.width && next.height == last.height && same(last, next)) {
            return next;
        }
        if (std::chrono::steady_clock::now() - since >= stallTimeout) {
            throw std::runtime_error("the picture still changed after " + std::to_string(shots) +
                                     " screenshots, one frame apart, over " +
                                     std::to_string(stallTimeout.count()) + " s; viewer " + describeState());
        }
        last = std::move(next);
    }
}

std::optional<int> ViewerDriver::quit() {
    // Keys are polled once per frame and a frame can take over a second on llvmpipe:
    // a press and release that both fall between two polls are never seen. Hold the
    // key until the viewer has gone.
    const long pressedAt = framesSwapped();
    pressKey(escapeKey_);
    const std::optional<int> status = waitForExitWithin(framesToQuit);
    if (!status) {
        const long now = framesSwapped();
        std::cerr << (now - pressedAt >= framesToQuit
                          ? "the viewer did not quit: Escape was held down from frame " +
                                std::to_string(pressedAt) + " and it went on to frame " + std::to_string(now)
                          : "the viewer stopped drawing at frame " + std::to_string(now) +
                                " with Escape held down, and did not exit for " +
                                std::to_string(stallTimeout.count()) + " s")
                  << "; viewer " << describeState() << std::endl;
    }
    releaseKey(escapeKey_);
    return status;
}

} // namespace tvtest
