#include "TestDisplay.h"

#include <glad/gl.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <fstream>

namespace tvtest {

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
    if (core && gladLoadGL(glfwGetProcAddress) == 0) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace tvtest
