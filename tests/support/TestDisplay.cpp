#include "TestDisplay.h"

#include <glad/gl.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <link.h>

namespace tvtest {

namespace {

// Closing the display unloads the GL driver, and terminating GLFW 3.4 unloads the
// X and Wayland libraries it opened itself. LeakSanitizer cannot name the library of
// a leak whose library is gone, so its suppressions could not match. Keeping every
// library loaded now (the driver among them) until exit lets them.
void keepLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name[0] != '\0') {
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

GLFWwindow* createHiddenContext(int major, int minor, bool core, int width, int height) {
    useTestDisplay();
    if (!glfwInit()) {
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    if (core) {
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    GLFWwindow* window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (!window) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    keepLibrariesLoaded();
    if (core && gladLoadGL(glfwGetProcAddress) == 0) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace tvtest
