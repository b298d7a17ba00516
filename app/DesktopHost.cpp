// The viewer's host on the desktop: GLFW's own window and events, GL through the
// generated loader, and a loop of its own.
#include "Host.h"

#include "Frame.h"
#include "GlApi.h"
#include "Input.h"

#include <GLFW/glfw3.h>

void hintWindow() {
    // Where windows are measured in pixels (Windows, X11) a scaled desktop expects
    // them scaled; Wayland measures in its own units and ignores the hint.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
}

// Where no screen refreshes (Xvfb), the driver swaps at once whatever is asked.
void syncSwapsToDisplay() {
    glfwSwapInterval(1);
}

void connectWindow(GLFWwindow* window) {
    glfwSetKeyCallback(window, onKey);
    glfwSetScrollCallback(window, onScroll);
    glfwSetWindowContentScaleCallback(window, onContentScaleChange);
    float xScale = 1.0f;
    float yScale = 1.0f;
    glfwGetWindowContentScale(window, &xScale, &yScale);
    onContentScaleChange(window, xScale, yScale);
}

// glibc's unseeded rand() gives the noise its look.
void seedNoise() {}

void prepareUi() {}

void adjustUiBackends() {}

bool loadGlEntryPoints() {
    return gladLoadGL(glfwGetProcAddress) != 0;
}

void runFrames(FrameContext& context) {
    while (!glfwWindowShouldClose(context.window)) {
        stepFrame(context);
    }
}
