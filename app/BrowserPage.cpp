// The viewer's host in a web page: the canvas, the page's events and the
// browser's animation frames.
#include "Host.h"

#include "Frame.h"
#include "Input.h"
#include "PageView.h"
#include "WebGL.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* canvasSelector = "#canvas";

// musl's unseeded rand() begins with 0, which would stripe the sun; from this
// seed its first two draws are the ones glibc's unseeded rand() gives, so the
// browser shows the desktop's sun.
constexpr unsigned browserNoiseSeed = 42447;

// The drawing buffer's density is capped at 2 pixels a CSS pixel. Past 2 a phone at
// arm's length shows no sharper picture to the eye, while each pixel costs the glow's
// 25 passes: at 390 × 844 CSS pixels and density 3 the cap draws 780 × 1688 (1.3
// million pixels) instead of 1170 × 2532 (3.0 million). The page may set another
// (Module.densityCap, from ?density-cap=N), to measure what the cap saves.
constexpr double densityCap = 2.0;

double drawingDensity() {
    const double asked = EM_ASM_DOUBLE({ return Module.densityCap > 0 ? Module.densityCap : 0; });
    return std::min(emscripten_get_device_pixel_ratio(), asked > 0.0 ? asked : densityCap);
}

// Drawing-buffer pixels a CSS pixel, as the canvas stands: the panel and the pointer
// are measured in the former, touches come in the latter.
float bufferPixelsPerCssPixel() {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    int width = 0;
    int height = 0;
    emscripten_get_element_css_size(canvasSelector, &cssWidth, &cssHeight);
    emscripten_get_canvas_element_size(canvasSelector, &width, &height);
    return cssWidth > 0.0 ? static_cast<float>(width / cssWidth) : 1.0f;
}

// The drawing buffer is the canvas's CSS size times the pixel density (capped), so
// that the picture is sharp on high-density screens. Checked before every frame
// rather than on the window's resize event: a new density (browser zoom, another
// screen) may come without one, and Emscripten 3.1.69's GLFW puts the canvas back
// to its CSS size whenever the density changes.
void fitCanvasToPage() {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (emscripten_get_element_css_size(canvasSelector, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        return;
    }
    const double density = drawingDensity();
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * density)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * density)));
    // The panel's scale, from the buffer as drawn: pointer positions come in its
    // pixels. In hundredths, so that the rounding of a new width does not make the
    // UI build its font again.
    if (cssWidth > 0.0) {
        onContentScaleChange(nullptr, static_cast<float>(std::round(100.0 * width / cssWidth) / 100.0), 0.0f);
    }
    int canvasWidth = 0;
    int canvasHeight = 0;
    emscripten_get_canvas_element_size(canvasSelector, &canvasWidth, &canvasHeight);
    if (width == canvasWidth && height == canvasHeight) {
        return;
    }
    // GLFW's emulation learns of a new canvas size only from the runtime's own
    // resize, which then calls the framebuffer-size callback as a desktop window
    // would. glfwSetWindowSize would ask for fullscreen whenever the size equals
    // the screen's, as it does in a maximised browser on a plain screen.
    EM_ASM({ Browser.setCanvasSize($0, $1); }, width, height);
}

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
        emscripten_request_pointerlock(canvasSelector, EM_FALSE);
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
    if (std::strcmp(event->code, "Tab") != 0) {
        return EM_FALSE;
    }
    if (!event->repeat) {
        if (cursorCaptured) {
            emscripten_exit_pointerlock();
        } else {
            emscripten_request_pointerlock(canvasSelector, EM_FALSE);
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

// Touches on the picture look and zoom; a touch that starts on the panel works the
// panel alone, as the mouse does, and one that starts on the picture never reaches
// it. Positions are CSS pixels in the canvas.
struct Finger {
    long id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// One finger dragged across the picture turns the view the way the mouse does
// (right turns right, up looks up), by a quarter of a degree a CSS pixel at the
// start's field of view: a thumb's 2 cm (some 125 CSS pixels on a phone) turn 30°,
// a drag across a phone held upright (390) about 100°. CSS pixels are about the same
// size on any phone or tablet whatever its density, so the same finger travel turns
// the same angle. The turn shrinks with the zoom, so that zoomed in the picture
// moves under the finger as much as at the start.
constexpr float lookDegreesPerCssPixel = 0.25f;

struct Touches {
    std::optional<long> panel;       // the finger working the panel
    std::array<Finger, 2> picture{}; // one finger looks, two pinch
    int onPicture = 0;
    float pinchStartDistance = 0.0f;
    float pinchStartZoom = FlyCamera::maxZoom;
};
Touches touches;

float fingerDistance() {
    const Finger& a = touches.picture[0];
    const Finger& b = touches.picture[1];
    return std::max(1.0f, std::hypot(a.x - b.x, a.y - b.y));
}

Finger* pictureFinger(long id) {
    for (int i = 0; i < touches.onPicture; ++i) {
        if (touches.picture[static_cast<std::size_t>(i)].id == id) {
            return &touches.picture[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

// Whether a point in drawing-buffer pixels is on one of the UI's windows as last drawn.
bool onPanel(ImVec2 point) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->WasActive && !window->Hidden && window->Rect().Contains(point)) {
            return true;
        }
    }
    return false;
}

GLFWwindow* pageWindow = nullptr;

// A finger on the panel is the UI's pointer while it is down. It enters the window
// as a mouse would: until something has, the UI backend takes GLFW's pointer
// position every frame, which a touch does not move, and the finger's would be lost.
void touchUi(ImVec2 point, std::optional<bool> down) {
    ImGuiIO& io = ImGui::GetIO();
    if (down == true) {
        ImGui_ImplGlfw_CursorEnterCallback(pageWindow, GLFW_TRUE);
    }
    io.AddMouseSourceEvent(ImGuiMouseSource_TouchScreen);
    io.AddMousePosEvent(point.x, point.y);
    if (down) {
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, *down);
    }
}

void startTouch(const EmscriptenTouchPoint& touch, float scale) {
    const Finger finger{touch.identifier, static_cast<float>(touch.targetX),
                        static_cast<float>(touch.targetY)};
    const ImVec2 inBuffer(finger.x * scale, finger.y * scale);
    if (!touches.panel && touches.onPicture == 0 && onPanel(inBuffer)) {
        touches.panel = touch.identifier;
        touchUi(inBuffer, true);
        return;
    }
    if (touches.onPicture == 2) {
        return; // a third finger does nothing
    }
    touches.picture[static_cast<std::size_t>(touches.onPicture++)] = finger;
    if (touches.onPicture == 2) {
        touches.pinchStartDistance = fingerDistance();
        touches.pinchStartZoom = camera.zoom;
    }
}

void moveTouch(const EmscriptenTouchPoint& touch, float scale) {
    const float x = static_cast<float>(touch.targetX);
    const float y = static_cast<float>(touch.targetY);
    if (touches.panel == touch.identifier) {
        touchUi(ImVec2(x * scale, y * scale), std::nullopt);
        return;
    }
    Finger* finger = pictureFinger(touch.identifier);
    if (finger == nullptr) {
        return;
    }
    const float dx = x - finger->x;
    const float dy = y - finger->y;
    finger->x = x;
    finger->y = y;
    if (touches.onPicture == 1) {
        const float units = lookDegreesPerCssPixel * (camera.zoom / FlyCamera::maxZoom) / camera.sensitivity;
        camera.turn(dx * units, -dy * units, true);
    } else {
        // Fingers apart narrow the field of view, in proportion: what was between them
        // stays between them. The camera keeps the wheel's limits.
        const float zoom = touches.pinchStartZoom * touches.pinchStartDistance / fingerDistance();
        camera.changeZoom(camera.zoom - zoom);
    }
}

void endTouch(const EmscriptenTouchPoint& touch, float scale) {
    if (touches.panel == touch.identifier) {
        touchUi(ImVec2(static_cast<float>(touch.targetX) * scale, static_cast<float>(touch.targetY) * scale),
                false);
        // A finger that left hovers over nothing.
        ImGui_ImplGlfw_CursorEnterCallback(pageWindow, GLFW_FALSE);
        touches.panel.reset();
        return;
    }
    Finger* finger = pictureFinger(touch.identifier);
    if (finger == nullptr) {
        return;
    }
    // The finger left on the picture looks on from where it is: nothing jumps.
    if (finger == &touches.picture[0]) {
        touches.picture[0] = touches.picture[1];
    }
    --touches.onPicture;
}

// Every touch on the canvas is the viewer's: its default (scrolling, the page's
// zoom, the mouse events a browser makes of a tap, which would ask for the pointer
// lock) is prevented.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    const float scale = bufferPixelsPerCssPixel();
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) {
            continue;
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            startTouch(touch, scale);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            moveTouch(touch, scale);
        } else {
            endTouch(touch, scale);
        }
    }
    return EM_TRUE;
}

// A lost graphics context (a phone short of memory, a backgrounded tab, a GPU reset)
// takes every GPU object with it. The frames stop until the browser gives a new
// context, which gets every object again in start-up order; the camera, the panel
// and the scene's state carry on.
FrameContext* runningFrames = nullptr;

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
    emscripten_set_touchstart_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    // GLFW's emulation would make the first touch a mouse button at the pointer's
    // last place (3.1.6 does not move the pointer for a touch): the touches above
    // are the only ones.
    EM_ASM({
        const canvas = Module['canvas'];
        canvas.removeEventListener('touchmove', GLFW.onMousemove, true);
        canvas.removeEventListener('touchstart', GLFW.onMouseButtonDown, true);
        canvas.removeEventListener('touchcancel', GLFW.onMouseButtonUp, true);
        canvas.removeEventListener('touchend', GLFW.onMouseButtonUp, true);
    });
    // From Emscripten 3.1.51 GLFW measures the pointer in CSS pixels, the units of a
    // window that scales to the screen's density. This window does not ask for that:
    // its size is the drawing buffer's, and the panel under the pointer is laid out
    // in the buffer's pixels, as 3.1.6 measures the pointer. At density 2 the CSS
    // measure put a click on the slider at half its place, on the picture.
    EM_ASM({
        if (typeof GLFW.isHiDPIAware != 'function') {
            return;
        }
        const inCssPixels = Browser.calculateMouseCoords;
        Browser.calculateMouseCoords = function(pageX, pageY) {
            const at = inCssPixels(pageX, pageY);
            const canvas = Module['canvas'];
            if (GLFW.isHiDPIAware() || canvas.clientWidth <= 0 || canvas.clientHeight <= 0) {
                return at;
            }
            // In brackets: a bare comma would end the macro's argument.
            return ({
                x : at.x * canvas.width / canvas.clientWidth,
                y : at.y * canvas.height / canvas.clientHeight
            });
        };
    });
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                              onPointerLockChange);
    emscripten_set_wheel_callback(canvasSelector, nullptr, EM_FALSE, onWheel);
    fitCanvasToPage();
    // Emscripten 3.1.69's GLFW fits the canvas to its CSS size inside
    // glfwCreateWindow, after the context took the window's size as its viewport,
    // so the fit above finds nothing to change and no framebuffer-size callback
    // comes (3.1.6 has one, from the fit above). Told here, the viewport starts
    // at the canvas's size on both.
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
