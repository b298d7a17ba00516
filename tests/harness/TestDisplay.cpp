/*
 * Chooses the X display that tests use and makes hidden GL contexts on it. useTestDisplay falls
 * back to whatever DISPLAY already holds, while suiteDisplay insists on the run's own server and
 * has fixtureDisplay check that it is alive. Both change DISPLAY for this whole process, so
 * children started later inherit it.
 */
#include "TestDisplay.h"

#include "Process.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <stdexcept>
#include <sys/types.h>

namespace tvtest {

namespace {

// Closing the display unloads the GL driver, and terminating GLFW 3.4 unloads the
// X and Wayland libraries it opened itself. LeakSanitizer cannot name the library of
// a leak whose library is gone, so its suppressions could not match. Keeping every
// library loaded now (the driver among them) until exit lets them.
void keepLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is listed with an empty name and needs no pinning.
            if (info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD loads nothing new, it only finds the library already present;
                // RTLD_NODELETE then keeps it mapped whatever is closed later.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

} // namespace

std::string useTestDisplay() {
    if (const char* dir = std::getenv("TELLUVANE_XVFB_DIR")) {
        std::ifstream file(std::string(dir) + "/display");
        std::string display;
        if (file >> display) {
            setenv("DISPLAY", display.c_str(), 1);
        }
    }
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

std::string suiteDisplay() {
    const char* dir = std::getenv("TELLUVANE_XVFB_DIR");
    if (dir == nullptr) {
        throw std::runtime_error(
            "TELLUVANE_XVFB_DIR is not set: input tests run only on the test run's own "
            "Xvfb (run them through ctest, or under start_private_xvfb of scripts/lib/common.sh)");
    }
    // Checked first, so a throw leaves DISPLAY as it was.
    const std::string display = fixtureDisplay(dir);
    setenv("DISPLAY", display.c_str(), 1);
    return display;
}

std::string fixtureDisplay(const std::string& dir) {
    std::ifstream displayFile(dir + "/display");
    std::ifstream pidFile(dir + "/pid");
    std::string display;
    pid_t pid = 0;
    if (!(displayFile >> display) || !(pidFile >> pid)) {
        throw std::runtime_error("no Xvfb was started in " + dir);
    }
    std::ifstream command("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // The pid file can outlast its server and the number can pass to another process, so the name
    // is compared as well.
    if (!(command >> name) || name != "Xvfb") {
        throw std::runtime_error("the Xvfb of " + dir + " (pid " + std::to_string(pid) + ") is not running");
    }
    return display;
}

std::string xdotool(const std::string& arguments) {
    return xdotool(arguments, suiteDisplay());
}

std::string xdotool(const std::string& arguments, const std::string& display) {
    // The shell parses this line, so arguments with spaces or special characters must come already
    // quoted.
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments;
    int status = 0;
    // runShell captures standard output alone; the redirection brings xdotool's error messages
    // into the exception.
    const std::string output = runShell(command + " 2>&1", &status);
    if (status != 0) {
        throw std::runtime_error("'" + command + "' failed with status " + std::to_string(status) + ": " +
                                 output);
    }
    return output;
}

GLFWwindow* createHiddenContext(int major, int minor, GlProfile profile, int width, int height) {
    useTestDisplay();
    GLFWwindow* window = createHiddenWindow(major, minor, profile, width, height);
    // Must follow the window's creation, which is what loads the driver; called earlier, it would
    // miss it.
    keepLibrariesLoaded();
    return window;
}

} // namespace tvtest
