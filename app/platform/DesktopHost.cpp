// The viewer's host on the desktop: GLFW's own window and events, GL through the
// generated loader, and a loop of its own.
#include "Host.h"

#include "Frame.h"
#include "GlApi.h"
#include "Input.h"
#include "Viewer.h"

#include <GLFW/glfw3.h>

namespace {

bool iconified = false;

void onIconify(GLFWwindow*, int isIconified) {
    iconified = isIconified == GLFW_TRUE;
}

// Minimised: iconified on X11 and Windows, and a framebuffer of no pixels on
// Windows. Wayland tells a client neither (see docs/running.md).
bool unseen() {
    return iconified || framebufferWidth <= 0 || framebufferHeight <= 0;
}

// Sleeps in the event queue until the window shows again or is asked to close:
// nothing ticks meanwhile, since the planet and the sun follow the clock. The
// first frame after it counts its step from now, so that a key held meanwhile
// moves the camera by one frame's worth, not by the time unseen.
void waitWhileUnseen(GLFWwindow* window) {
    while (unseen() && !glfwWindowShouldClose(window)) {
        glfwWaitEvents();
    }
    restartFrameClock();
}

} // namespace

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
    glfwSetWindowIconifyCallback(window, onIconify);
    iconified = glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
    glfwSetKeyCallback(window, onKey);
    glfwSetScrollCallback(window, onScroll);
    glfwSetWindowContentScaleCallback(window, onContentScaleChange);
    float xScale = 1.0f;
    float yScale = 1.0f;
    glfwGetWindowContentScale(window, &xScale, &yScale);
    onContentScaleChange(window, xScale, yScale);
}

// The C library's unseeded generator gives the noise its look: glibc's on Linux, and
// MinGW's on Windows, whose first draws make another pattern (docs/windows.md).
void seedNoise() {}

void prepareUi() {}

void adjustUiBackends() {}

bool loadGlEntryPoints() {
    return gladLoadGL(glfwGetProcAddress) != 0;
}

void runFrames(FrameContext& context) {
    while (!glfwWindowShouldClose(context.window)) {
        if (unseen()) {
            waitWhileUnseen(context.window);
            continue;
        }
        stepFrame(context);
    }
}
