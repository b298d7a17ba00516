#include "ViewerSession.h"

#include "TestDisplay.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tvtest {

namespace fs = std::filesystem;

const std::vector<std::string>& shaderFileNames() {
    static const std::vector<std::string> names = {
        "SunVert.vert",      "SunFrag.frag",      "planetVert.vert", "planetFrag.frag",
        "GaussianBlur.vert", "GaussianBlur.frag", "bloomFinal.vert", "bloomFinal.frag"};
    return names;
}

ViewerSession::ViewerSession(const ViewerOptions& options) {
    display_ = useTestDisplay();
    dir_ = makeTempDirectory("viewer");
    if (options.copyShaders) {
        for (const auto& name : shaderFileNames()) {
            fs::copy_file(fs::path(TELLUVANE_SHADER_DIR) / name, fs::path(dir_) / name);
        }
    }
    if (options.prepare) {
        options.prepare(dir_);
    }
    processOptions_.workingDirectory = dir_;
    processOptions_.setEnv = {{"DISPLAY", display_}};
    if (options.glVersionOverride) {
        processOptions_.setEnv.emplace_back("MESA_GL_VERSION_OVERRIDE", "4.6");
        processOptions_.setEnv.emplace_back("MESA_GLSL_VERSION_OVERRIDE", "460");
    } else {
        processOptions_.unsetEnv = {"MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE"};
    }
    // Counts frames; the sanitizer runtime accepts a preloaded library ahead of it.
    const std::string frameCountDir = makeTempDirectory("frames");
    // The viewer may run as another user (see `launcher`) and must still write there.
    fs::permissions(frameCountDir, fs::perms::all);
    frameCountPath_ = frameCountDir + "/count";
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    processOptions_.setEnv.emplace_back("LD_PRELOAD", TELLUVANE_SWAP_COUNTER);
    processOptions_.setEnv.emplace_back("TELLUVANE_SWAP_COUNT_FILE", frameCountPath_);
    processOptions_.setEnv.emplace_back("ASAN_OPTIONS", std::string(asanOptions ? asanOptions : "") +
                                                            ":verify_asan_link_order=0");
    for (const auto& entry : options.extraEnv) {
        processOptions_.setEnv.push_back(entry);
    }
    argv_ = options.launcher;
    argv_.emplace_back(TELLUVANE_EXECUTABLE);
    process_ = std::make_unique<ChildProcess>(argv_, processOptions_);
}

bool ViewerSession::waitUntilRunning(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int relaunches = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_->running()) {
            // Now and then a viewer cannot open the shared test display at all and
            // exits at once (seen with the sanitizer build only); such a run tests
            // nothing of ours, so start it again.
            if (relaunches < 2 &&
                process_->errorOutput().find("Failed to open display") != std::string::npos) {
                std::cerr << "viewer could not open the display, starting it again:\n"
                          << process_->errorOutput();
                ++relaunches;
                process_ = std::make_unique<ChildProcess>(argv_, processOptions_);
                continue;
            }
            break;
        }
        const std::string found =
            runShell("DISPLAY=" + display_ + " xdotool search --onlyvisible --pid " +
                     std::to_string(process_->pid()) + " --name '^Telluvane$' 2>/dev/null");
        if (!found.empty()) {
            window_ = found.substr(0, found.find('\n'));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window_.empty()) {
        return false;
    }
    // Start-up ends with the ping-pong reports; then give the loop time for a few frames.
    if (!process_->waitForOutput("Ping-pong[1]", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     deadline - std::chrono::steady_clock::now()))) {
        // Broken shaders or targets still run; fall through and let the frames speak.
    }
    const bool drawing = waitForFrames(
        3, std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()));
    // Key events go to the window under the pointer when no window manager runs.
    moveMouseTo(600, 425);
    return drawing && process_->running();
}

long ViewerSession::framesSwapped() const {
    std::ifstream file(frameCountPath_);
    long frames = 0;
    file >> frames;
    return frames;
}

bool ViewerSession::waitForFrames(long count, std::chrono::seconds timeout) {
    const long target = framesSwapped() + count;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (framesSwapped() < target) {
        if (std::chrono::steady_clock::now() >= deadline || !process_->running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void ViewerSession::xdotool(const std::string& arguments) {
    int status = 0;
    runShell("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1", &status);
}

void ViewerSession::holdKey(const std::string& key, std::chrono::milliseconds duration) {
    xdotool("keydown " + key);
    std::this_thread::sleep_for(duration);
    // The keyboard is polled once a frame, and a press and release that both land
    // between two polls are never seen: hold on until two more frames are out.
    waitForFrames(2);
    xdotool("keyup " + key);
}

void ViewerSession::tapKey(const std::string& key) {
    holdKey(key, std::chrono::milliseconds(400));
}

void ViewerSession::moveMouseBy(int dx, int dy) {
    xdotool("mousemove_relative --sync -- " + std::to_string(dx) + " " + std::to_string(dy));
}

void ViewerSession::moveMouseTo(int x, int y) {
    // --sync waits for the pointer to leave where it was. When it already sits at the
    // target, as a captured cursor does at the window centre, it never leaves and
    // xdotool gives up only after some 15 seconds.
    const Pointer now = pointerPosition();
    if (now.x == x && now.y == y) {
        return;
    }
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
}

Pointer ViewerSession::pointerPosition() const {
    std::istringstream out(runShell("DISPLAY=" + display_ + " xdotool getmouselocation --shell 2>/dev/null"));
    Pointer pointer;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("X=", 0) == 0) {
            pointer.x = std::atoi(line.c_str() + 2);
        } else if (line.rfind("Y=", 0) == 0) {
            pointer.y = std::atoi(line.c_str() + 2);
        }
    }
    return pointer;
}

void ViewerSession::click(int button) {
    xdotool("click " + std::to_string(button));
}

void ViewerSession::scroll(int clicks) {
    const int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        click(button);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Image ViewerSession::screenshot() {
    const std::string path = dir_ + "/screenshot.ppm";
    int status = 0;
    // ImageMagick writes 16-bit samples by default, which readPpm does not take.
    runShell("DISPLAY=" + display_ + " import -window " + window_ + " -depth 8 ppm:" + path + " 2>&1",
             &status);
    return status == 0 ? readPpm(path) : Image{};
}

std::optional<int> ViewerSession::quit(std::chrono::seconds timeout) {
    // Keys are polled once per frame and a frame can take over a second on llvmpipe:
    // a press and release that both fall between two polls are never seen. Hold the
    // key until the viewer has gone.
    xdotool("keydown Escape");
    const std::optional<int> status = process_->waitForExit(timeout);
    xdotool("keyup Escape");
    return status;
}

} // namespace tvtest
