#include "ViewerSession.h"

#include "ShaderFiles.h"
#include "TestDisplay.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tvtest {

namespace fs = std::filesystem;

namespace {

// The names of the process's windows, mapped or not, for a failure message.
std::string windowsOf(const std::string& display, pid_t pid) {
    int status = 0;
    const std::string names = runShell("DISPLAY=" + display + " xdotool search --all --pid " +
                                           std::to_string(pid) + " --name '' getwindowname %@ 2>&1",
                                       &status);
    return status == 0 ? "\n" + names : "none (xdotool: " + names + ")";
}

} // namespace

ViewerSession::ViewerSession(const ViewerOptions& options)
    : ViewerDriver("Escape"),
      display_(options.xvfbDir.empty() ? suiteDisplay() : fixtureDisplay(options.xvfbDir)) {
    if (options.copyShaders) {
        copyShaderFiles(dir_.path());
    }
    if (options.prepare) {
        options.prepare(dir_.path());
    }
    ChildProcess::Options processOptions;
    processOptions.workingDirectory = dir_.path();
    processOptions.setEnv = {{"DISPLAY", display_}};
    for (const auto& entry : mesaVersionOverride(options.mesaGlVersion)) {
        processOptions.setEnv.push_back(entry);
    }
    for (const auto& entry : options.extraEnv) {
        processOptions.setEnv.push_back(entry);
    }
    std::vector<std::string> argv = options.launcher;
    argv.push_back(options.executable.empty() ? TELLUVANE_EXECUTABLE : options.executable);
    viewer_ = std::make_unique<CountedViewer>(argv, processOptions);
}

bool ViewerSession::waitUntilRunning() {
    const bool shown = viewer_->waitForWindow(
        [&] {
            // Exit status 1 only says that no window matched yet.
            int status = 0;
            const std::string found =
                runShell("DISPLAY=" + display_ + " xdotool search --all --onlyvisible --pid " +
                             std::to_string(viewer_->process().pid()) + " --name '^Telluvane$' 2>&1",
                         &status);
            if (status == 0) {
                window_ = found.substr(0, found.find('\n'));
            } else if (status != 1) {
                throw std::runtime_error("xdotool search failed with status " + std::to_string(status) +
                                         ": " + found);
            }
            return !window_.empty();
        },
        framesToShowTheWindow);
    if (!shown) {
        std::cerr << "no visible window titled \"Telluvane\" was found; viewer " << describeState()
                  << "; its windows: " << windowsOf(display_, viewer_->process().pid()) << std::endl;
        return false;
    }
    // The frame loop starts once start-up is over (broken shaders and targets only
    // add lines to it): the frames tell whether it runs.
    if (!waitForFrames(3)) {
        std::cerr << "the viewer opened its window but drew no frames (no progress for "
                  << stallTimeout.count() << " s); viewer " << describeState() << std::endl;
        return false;
    }
    // Key events go to the window under the pointer when no window manager runs. At
    // its middle, where a captured cursor is held, the move turns nothing.
    const Pointer middle = windowMiddle();
    moveMouseTo(middle.x, middle.y);
    return true;
}

Pointer ViewerSession::windowMiddle() {
    std::istringstream out(tvtest::xdotool("getwindowgeometry --shell " + window_, display_));
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    for (std::string line; std::getline(out, line);) {
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const int value = equals == std::string::npos ? 0 : std::atoi(line.c_str() + equals + 1);
        if (key == "X") {
            x = value;
        } else if (key == "Y") {
            y = value;
        } else if (key == "WIDTH") {
            width = value;
        } else if (key == "HEIGHT") {
            height = value;
        }
    }
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("xdotool gave no size for window " + window_ + "; viewer " +
                                 describeState());
    }
    return Pointer{x + width / 2, y + height / 2};
}

void ViewerSession::xdotool(const std::string& arguments) {
    try {
        tvtest::xdotool(arguments, display_);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(std::string(failure.what()) + "\nviewer " + describeState());
    }
}

void ViewerSession::pressKey(const std::string& key) {
    xdotool("keydown " + key);
}

void ViewerSession::releaseKey(const std::string& key) {
    xdotool("keyup " + key);
}

void ViewerSession::tapKey(const std::string& key) {
    // Without --delay 0 xdotool waits some milliseconds between the press and the
    // release, in which a poll may find the key down.
    xdotool("key --delay 0 " + key);
}

// No --sync: xdotool's moves are done in the server by the time it exits (closing
// its display syncs), while --sync waits for the pointer to leave where it was. A
// captured cursor is put back at the window's centre by the viewer at any moment, so
// the pointer may already sit at the target, or be back where it was, and xdotool
// then waits some 15 seconds for a move that never shows.
void ViewerSession::moveMouseBy(int dx, int dy) {
    xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
}

void ViewerSession::moveMouseTo(int x, int y) {
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

Pointer ViewerSession::pointerPosition() const {
    std::istringstream out(tvtest::xdotool("getmouselocation --shell", display_));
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
    const std::string path = dir_.path() + "/screenshot.ppm";
    int status = 0;
    // ImageMagick writes 16-bit samples by default, which readPpm does not take.
    const std::string output = runShell(
        "DISPLAY=" + display_ + " import -window " + window_ + " -depth 8 ppm:" + path + " 2>&1", &status);
    if (status != 0) {
        throw std::runtime_error("import failed with status " + std::to_string(status) + ": " + output +
                                 "\nviewer " + describeState());
    }
    return readPpm(path);
}

} // namespace tvtest
