#include "Input.h"

#include "GlApi.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <array>
#include <cstddef>

FlyCamera camera(glm::vec3(0.0f, 0.0f, 3.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);
float deltaTime = 0.0f;
float lastFrame = 0.0f;
bool firstMouse = true;
float lastX = 600.0f;
float lastY = 425.0f;
bool cursorCaptured = !pageOwnsPointer;
// Starts held, so a toggle key already down in the first frame must be released first.
bool toggleKeyHeld = true;
int framebufferWidth = 1200;
int framebufferHeight = 850;
float contentScale = 1.0f;

static_assert(cursorToggleKey == GLFW_KEY_TAB);

namespace {

// Keys pressed, and keys released, since the last poll. At a low frame rate a quick
// tap falls between two polls, where the key's state alone never shows it.
std::array<bool, GLFW_KEY_LAST + 1> tappedKeys{};
std::array<bool, GLFW_KEY_LAST + 1> releasedKeys{};
// Keys down as onKey was told, the key state where the page hands the keys over.
std::array<bool, GLFW_KEY_LAST + 1> heldKeys{};

bool held(GLFWwindow* window, int key) {
    if (keysFromPage) {
        return heldKeys[static_cast<std::size_t>(key)];
    }
    return glfwGetKey(window, key) == GLFW_PRESS;
}

bool pressed(GLFWwindow* window, int key) {
    return held(window, key) || tappedKeys[static_cast<std::size_t>(key)];
}

// While the cursor is captured it is hidden, so the UI must not hover or click at
// its invisible position.
void setUiMouse(bool enabled) {
    if (ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (enabled) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouse;
    } else {
        io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
    }
}

[[maybe_unused]] void toggleCursorCapture(GLFWwindow* window) {
    cursorCaptured = !cursorCaptured;
    glfwSetInputMode(window, GLFW_CURSOR, cursorCaptured ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
    // The first motion after capture resumes measures from where it is, not from
    // where the cursor was when it was freed.
    if (cursorCaptured) {
        firstMouse = true;
    }
}

// From 1.87 the UI backend learns where the pointer is only through its own cursor
// callback, which the per-frame registration of onCursorMove replaces: a free
// pointer is handed on to it. That callback calls onCursorMove first, hence the guard.
void handPointerToUi([[maybe_unused]] GLFWwindow* window, [[maybe_unused]] double x,
                     [[maybe_unused]] double y) {
#if IMGUI_VERSION_NUM >= 18700
    static bool handingOn = false;
    if (handingOn || ImGui::GetCurrentContext() == nullptr ||
        ImGui::GetIO().BackendPlatformUserData == nullptr) {
        return;
    }
    handingOn = true;
    ImGui_ImplGlfw_CursorPosCallback(window, x, y);
    handingOn = false;
#endif
}

} // namespace

void handleFrameInput(GLFWwindow* window) {
    if (!pageOwnsPointer) {
        if (cursorCaptured) {
            glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        }
        if (pressed(window, GLFW_KEY_ESCAPE)) {
            glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
    }
    glfwSetCursorPosCallback(window, onCursorMove);

    if (pressed(window, GLFW_KEY_W)) {
        camera.move(CameraMovement::Forward, deltaTime);
    }
    if (pressed(window, GLFW_KEY_S)) {
        camera.move(CameraMovement::Backward, deltaTime);
    }
    if (pressed(window, GLFW_KEY_A)) {
        camera.move(CameraMovement::Left, deltaTime);
    }
    if (pressed(window, GLFW_KEY_D)) {
        camera.move(CameraMovement::Right, deltaTime);
    }

    if (!pageOwnsPointer) {
        // A toggle key that came up since the last poll is a new press even if it is
        // down again now: a double tap at a low frame rate toggles twice.
        if (releasedKeys[static_cast<std::size_t>(cursorToggleKey)]) {
            toggleKeyHeld = false;
        }
        if (pressed(window, cursorToggleKey)) {
            if (!toggleKeyHeld) {
                toggleCursorCapture(window);
                toggleKeyHeld = true;
            }
        } else {
            toggleKeyHeld = false;
        }
    }
    setUiMouse(!cursorCaptured);
    tappedKeys.fill(false);
    releasedKeys.fill(false);
}

void onKey(GLFWwindow*, int key, int, int action, int) {
    if (key < 0 || key > GLFW_KEY_LAST) {
        return;
    }
    const auto index = static_cast<std::size_t>(key);
    if (action == GLFW_PRESS) {
        tappedKeys[index] = true;
        heldKeys[index] = true;
    } else if (action == GLFW_RELEASE) {
        releasedKeys[index] = true;
        heldKeys[index] = false;
    }
}

void releaseHeldKeys() {
    for (std::size_t key = 0; key < heldKeys.size(); ++key) {
        if (heldKeys[key]) {
            onKey(nullptr, static_cast<int>(key), 0, GLFW_RELEASE, 0);
        }
    }
}

void onPointerCaptureChange(bool captured) {
    cursorCaptured = captured;
    // Motion from before the change says nothing about a turn.
    firstMouse = true;
    setUiMouse(!captured);
}

float wheelNotches(double delta, unsigned long deltaMode) {
    // Browsers count the way a page scrolls (down is positive); a notch is 100
    // pixels or 3 lines, as Emscripten's runtime counts it.
    constexpr unsigned long pixelMode = 0;
    constexpr unsigned long lineMode = 1;
    switch (deltaMode) {
    case pixelMode:
        return static_cast<float>(-delta / 100.0);
    case lineMode:
        return static_cast<float>(-delta / 3.0);
    default: // a page at a time
        return static_cast<float>(-delta);
    }
}

void onFramebufferResize(GLFWwindow*, int width, int height) {
    glViewport(0, 0, width, height);
    framebufferWidth = width;
    framebufferHeight = height;
    // A captured cursor is kept inside the window and re-centred in it, so after a
    // resize the next motion reports how far the window's middle moved: a turn the
    // user never made.
    firstMouse = true;
}

// Text runs along x, so its density is the one the panel takes.
void onContentScaleChange(GLFWwindow*, float xScale, float) {
    contentScale = xScale;
}

void onCursorMove(GLFWwindow* window, double x, double y) {
    if (!cursorCaptured) {
        handPointerToUi(window, x, y);
        return;
    }
    if (firstMouse) {
        lastX = static_cast<float>(x);
        lastY = static_cast<float>(y);
        firstMouse = false;
    }
    // Screen y grows downward, so moving the cursor up must give a positive offset.
    const float xOffset = static_cast<float>(x - static_cast<double>(lastX));
    const float yOffset = static_cast<float>(static_cast<double>(lastY) - y);
    lastX = static_cast<float>(x);
    lastY = static_cast<float>(y);
    camera.turn(xOffset, yOffset, true);
}

// GLFW's X11 platform gives an enter the pointer's place in the window, while a
// captured cursor otherwise moves a virtual one, which then jumps to that place.
// Measured from the last virtual place, the enter would turn the view by the
// distance between the two: a minimised window shown again under the pointer
// turned a few degrees, or away from the sun. There the enter's place is only
// recorded, as a first motion is (firstMouse).
void onCursorEnter(GLFWwindow* window, int entered) {
    if (entered == GLFW_FALSE || !cursorCaptured) {
        return;
    }
#if GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4)
    // On Wayland the lock and the relative motion belong to the seat's pointer: a
    // pointer that comes back (a mouse plugged in again, a KVM switch) is a new one,
    // which GLFW leaves unlocked, and setting the mode the window already has does
    // nothing. Leaving the mode and entering it again locks the new pointer. X11
    // keeps its grab across devices and needs none of this.
    if (glfwGetPlatform() == GLFW_PLATFORM_X11) {
        firstMouse = true;
    }
    if (glfwGetPlatform() != GLFW_PLATFORM_WAYLAND) {
        return;
    }
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    // Relative motion from the new lock adds to the position GLFW holds now, so
    // measuring from it keeps the view still, and the person's first motion after
    // the pointer came back turns it. The motion that brought the pointer in came
    // before the lock and is gone; waiting for one more to only record would lose
    // a second.
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(window, &x, &y);
    lastX = static_cast<float>(x);
    lastY = static_cast<float>(y);
    firstMouse = false;
#else
    // GLFW 3.3's X11 build: the grab outlives any device change.
    (void)window;
    if (!pageOwnsPointer) {
        firstMouse = true;
    }
#endif
}

void onScroll(GLFWwindow*, double, double yOffset) {
    camera.changeZoom(static_cast<float>(yOffset));
}
