// The viewer's host in a web page: its steps, the page's keys, mouse and wheel,
// the pointer lock, a lost context and the browser's animation frames.
#include "Host.h"

#include "Browser.h"
#include "BrowserPage.h"
#include "BrowserView.h"
#include "Frame.h"
#include "Input.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// musl's unseeded rand() begins with 0, which would stripe the sun; from this
// seed its first two draws are the ones glibc's unseeded rand() gives, so the
// browser shows the Linux desktop's sun.
constexpr unsigned browserNoiseSeed = 42447;

// The page's touch stick (index.html) says how far it is pushed: forward and right,
// each from -1 to 1, the stick's rim being the keys' speed. Taken after the frame,
// as the keys are, with the frame's time step.
void moveByTouchStick() {
    const auto axis = [](double value, CameraMovement ahead, CameraMovement back) {
        if (value > 0.0) {
            camera.move(ahead, deltaTime * static_cast<float>(std::min(value, 1.0)));
        } else if (value < 0.0) {
            camera.move(back, deltaTime * static_cast<float>(std::min(-value, 1.0)));
        }
    };
    axis(EM_ASM_DOUBLE({ return Module.touchStick ? Module.touchStick.forward : 0; }),
         CameraMovement::Forward, CameraMovement::Backward);
    axis(EM_ASM_DOUBLE({ return Module.touchStick ? Module.touchStick.right : 0; }), CameraMovement::Right,
         CameraMovement::Left);
}

// The page shows progress until the first frame and reads the camera, and the noise
// scale the panel gives the planet, for its tests; and where the planet is, which
// passes in front of the sun and behind it as it orbits. Told once the frame's input
// has moved the camera, the stick's step too: the camera the next frame looks from.
void tellPage(const FrameContext& context) {
    const SceneState& state = context.viewer->state;
    EM_ASM(
        {
            if (Module.onFrame) {
                Module.onFrame({x : $0, y : $1, z : $2, yaw : $3, pitch : $4, zoom : $5, noiseScale : $6},
                               {x : $7, y : $8, z : $9});
            }
        },
        camera.position.x, camera.position.y, camera.position.z, camera.yaw, camera.pitch, camera.zoom,
        state.noiseScale, state.planetPos.x, state.planetPos.y, state.planetPos.z);
}

// The page was hidden or shown: no frames came while it was hidden, and the first
// one back steps from now rather than across the whole time away.
bool frameClockStale = false;

void stepBrowserFrame(void* context) {
    // Lost between two frames, before the browser has said so: nothing to draw into.
    if (emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context())) {
        return;
    }
    reportSettledGlError();
    if (frameClockStale) {
        restartFrameClock();
        frameClockStale = false;
    }
    fitCanvasToPage();
    stepFrameCallback(context);
    moveByTouchStick();
    tellPage(*static_cast<FrameContext*>(context));
    finishPageFrame(static_cast<FrameContext*>(context)->viewer->state);
}

// Browsers grant the pointer lock only while they handle a click or a key.
EM_BOOL onCanvasMouseDown(int, const EmscriptenMouseEvent* event, void*) {
    if (!cursorCaptured && event->button == 0 && !ImGui::GetIO().WantCaptureMouse) {
        telluvane_request_pointer_lock();
    }
    return EM_FALSE;
}

// The GLFW key at a key's place on the keyboard, from the event's `code`: the
// letters and digits, which is all the viewer polls. -1 for the others.
int keyByPlace(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
        return GLFW_KEY_A + (code[3] - 'A');
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') {
        return GLFW_KEY_0 + (code[5] - '0');
    }
    return -1;
}

void handKeyOver(const EmscriptenKeyboardEvent* event, int action) {
    const int key = keyByPlace(event->code);
    if (key < 0) {
        return;
    }
    onKey(nullptr, key, 0, action, 0);
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
    handKeyOver(event, GLFW_RELEASE);
    return EM_FALSE;
}

// A page that loses the focus hears no more key releases: every key is let go.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    releaseHeldKeys();
    return EM_FALSE;
}

// A hidden page hears no key releases and runs no frames.
EM_BOOL onVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) {
        releaseHeldKeys();
    }
    frameClockStale = true;
    return EM_FALSE;
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    handKeyOver(event, event->repeat ? GLFW_REPEAT : GLFW_PRESS);
    // Browsers free the pointer on Escape themselves; where the key reaches the page
    // all the same, it does what the browser would.
    if (std::strcmp(event->code, "Escape") == 0) {
        if (cursorCaptured) {
            emscripten_exit_pointerlock();
        }
        return EM_FALSE;
    }
    if (std::strcmp(event->code, "Tab") != 0 || telluvane_tab_moves_focus(event->shiftKey) != 0) {
        return EM_FALSE;
    }
    if (!event->repeat) {
        if (cursorCaptured) {
            emscripten_exit_pointerlock();
        } else {
            telluvane_request_pointer_lock();
        }
    }
    // Tab would move the focus off the canvas.
    return EM_TRUE;
}

// Whoever ended the lock (Tab, Escape, the browser itself) the viewer follows it.
EM_BOOL onPointerLockChange(int, const EmscriptenPointerlockChangeEvent* event, void*) {
    onPointerCaptureChange(event->isActive != EM_FALSE);
    return EM_FALSE;
}

// The wheel is read here rather than through GLFW's emulation, whose scroll offsets
// are browser pixels with the sign reversed on some versions; the desktop's scroll
// handler takes it from there. The UI's wheel comes from here too (adjustUiBackends).
EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void*) {
    const float notches = wheelNotches(event->deltaY, event->deltaMode);
    onScroll(nullptr, 0.0, notches);
    ImGui::GetIO().AddMouseWheelEvent(wheelNotches(event->deltaX, event->deltaMode), notches);
    return EM_TRUE;
}

// A lost graphics context (a phone short of memory, a backgrounded tab, a GPU reset)
// takes every GPU object with it. The frames stop until the browser gives a new
// context, which gets every object again in start-up order; the camera, the panel
// and the scene's state carry on.
FrameContext* runningFrames = nullptr;
GLFWwindow* pageWindow = nullptr;

EM_BOOL onContextLost(int, const void*, void*) {
    emscripten_pause_main_loop();
    // GL calls on a lost context do nothing: deleting now only gives up the names,
    // where deleting them once a new context has come would be a warning on it.
    ImGui_ImplOpenGL3_DestroyDeviceObjects();
    deleteViewerObjects(*runningFrames->viewer);
    // Without preventDefault the browser never offers a new context.
    return EM_TRUE;
}

// A new context has no extension enabled. Emscripten enabled at creation every one
// the browser offered but lose_context and the debugging ones; the same again.
void enableExtensions() {
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
    char* offered = emscripten_webgl_get_supported_extensions();
    std::istringstream names(offered);
    std::free(offered);
    for (std::string name; names >> name;) {
        if (name.find("lose_context") == std::string::npos && name.find("debug") == std::string::npos) {
            emscripten_webgl_enable_extension(context, name.c_str());
        }
    }
}

EM_BOOL onContextRestored(int, const void*, void*) {
    enableExtensions();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(pageWindow, &width, &height);
    onFramebufferResize(pageWindow, width, height);
    // The sun's noise draws from the C library's generator: seeded as at start, the
    // new sun is the one before.
    seedNoise();
    rebuildViewer(*runningFrames->viewer, camera);
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    restartFrameClock();
    emscripten_resume_main_loop();
    return EM_TRUE;
}

} // namespace

// With the hint a browser's GLFW would measure the window in CSS pixels: the page
// sizes the canvas.
void hintWindow() {}

// Animation frames pace the page; Emscripten's interval would time a main loop not made yet.
void syncSwapsToDisplay() {}

// Ties the viewer to its page: the canvas follows the page's size at the screen's
// pixel density (capped at 2) and the panel follows that density, a click locks the
// pointer, Tab frees and locks it, the wheel zooms in the desktop's steps, keys reach
// onKey by their place on the keyboard, and touches look, pinch-zoom and work the
// panel.
void connectWindow(GLFWwindow* window) {
    pageWindow = window;
    emscripten_set_mousedown_callback(canvasSelector, nullptr, EM_FALSE, onCanvasMouseDown);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKeyUp);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibilityChange);
    connectTouches(window);
    telluvane_amend_glfw();
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                              onPointerLockChange);
    emscripten_set_wheel_callback(canvasSelector, nullptr, EM_FALSE, onWheel);
    fitCanvasToPage();
    // Where the runtime's GLFW fitted the canvas inside glfwCreateWindow (3.1.69
    // does), the fit above changes nothing and no framebuffer-size callback comes:
    // the viewport is told the canvas's size here.
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    onFramebufferResize(window, width, height);
}

void seedNoise() {
    std::srand(browserNoiseSeed);
}

// The UI backend would set GLFW's cursor mode every frame, and in a browser that
// ends the pointer lock.
void prepareUi() {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
}

void adjustUiBackends() {
    // The UI backend reads the wheel on the document, where browsers make listeners
    // passive, and its preventDefault there is a console error at every notch. The
    // canvas's wheel handler gives the UI its wheel instead.
    emscripten_set_wheel_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
}

// WebGL2's entry points need no loader.
bool loadGlEntryPoints() {
    return true;
}

void runFrames(FrameContext& context) {
    runningFrames = &context;
    restoreViewFromLink(context.viewer->state);
    emscripten_set_webglcontextlost_callback(canvasSelector, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(canvasSelector, nullptr, EM_FALSE, onContextRestored);
    emscripten_set_main_loop_arg(stepBrowserFrame, &context, 0, EM_TRUE);
}
