/*
 * Opens an invisible GLFW window and makes its context current, which has to come before the entry
 * points of a core context are loaded. Any failure returns nullptr.
 */
#include "HiddenWindow.h"

#include <glad/gl.h>

#include <GLFW/glfw3.h>

GLFWwindow* createHiddenWindow(int major, int minor, GlProfile profile, int width, int height) {
    if (!glfwInit()) {
        return nullptr;
    }
    // Hints outlive a call, so a core profile asked for earlier would otherwise leak into a
    // compatibility request.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    const bool core = profile == GlProfile::core;
    if (core) {
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    GLFWwindow* window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (!window) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // Benchmarks and GL tests draw as fast as the driver can, whatever its default.
    glfwSwapInterval(0);
    if (core && gladLoadGL(glfwGetProcAddress) == 0) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    return window;
}
