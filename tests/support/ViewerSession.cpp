#include "ViewerSession.h"

#include "TestDisplay.h"

#include <cstdlib>
#include <filesystem>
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
    ChildProcess::Options processOptions;
    processOptions.workingDirectory = dir_;
    processOptions.setEnv = {{"DISPLAY", display_}};
    if (options.glVersionOverride) {
        processOptions.setEnv.emplace_back("MESA_GL_VERSION_OVERRIDE", "4.6");
        processOptions.setEnv.emplace_back("MESA_GLSL_VERSION_OVERRIDE", "460");
    } else {
        processOptions.unsetEnv = {"MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE"};
    }
    for (const auto& entry : options.extraEnv) {
        processOptions.setEnv.push_back(entry);
    }
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{TELLUVANE_EXECUTABLE}, processOptions);
}

bool ViewerSession::waitUntilRunning(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string search = "DISPLAY=" + display_ + " xdotool search --onlyvisible --pid " +
                               std::to_string(process_->pid()) + " --name '^Telluvane$' 2>/dev/null";
    while (std::chrono::steady_clock::now() < deadline && process_->running()) {
        std::string found = runShell(search);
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
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Key events go to the window under the pointer when no window manager runs.
    moveMouseTo(600, 425);
    return process_->running();
}

void ViewerSession::xdotool(const std::string& arguments) {
    int status = 0;
    runShell("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1", &status);
}

void ViewerSession::holdKey(const std::string& key, std::chrono::milliseconds duration) {
    xdotool("keydown " + key);
    std::this_thread::sleep_for(duration);
    xdotool("keyup " + key);
}

void ViewerSession::tapKey(const std::string& key) {
    holdKey(key, std::chrono::milliseconds(400));
}

void ViewerSession::moveMouseBy(int dx, int dy) {
    xdotool("mousemove_relative --sync -- " + std::to_string(dx) + " " + std::to_string(dy));
}

void ViewerSession::moveMouseTo(int x, int y) {
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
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
    runShell("DISPLAY=" + display_ + " import -window " + window_ + " ppm:" + path + " 2>&1", &status);
    return status == 0 ? readPpm(path) : Image{};
}

std::optional<int> ViewerSession::quit(std::chrono::seconds timeout) {
    holdKey("Escape", std::chrono::milliseconds(500));
    return process_->waitForExit(timeout);
}

} // namespace tvtest
