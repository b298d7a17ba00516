// The canvas's touches, handed to the gestures; what they ask goes to the camera
// and the panel.
#include "BrowserPage.h"

#include "Input.h"
#include "TouchGestures.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <emscripten/html5.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

TouchGestures gestures;
GLFWwindow* pageWindow = nullptr;

// Whether a point in drawing-buffer pixels is on one of the UI's windows as last drawn.
bool onPanel(ImVec2 point) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->WasActive && !window->Hidden && window->Rect().Contains(point)) {
            return true;
        }
    }
    return false;
}

// A finger on the panel is the UI's pointer while it is down. It enters the window
// as a mouse would: until something has, the UI backend takes GLFW's pointer
// position every frame, which a touch does not move, and the finger's would be lost.
// A finger that left hovers over nothing.
void movePanelPointer(const PanelPointer& pointer, float scale) {
    ImGuiIO& io = ImGui::GetIO();
    if (pointer.kind == PanelPointer::Kind::Press) {
        ImGui_ImplGlfw_CursorEnterCallback(pageWindow, GLFW_TRUE);
    }
    io.AddMouseSourceEvent(ImGuiMouseSource_TouchScreen);
    io.AddMousePosEvent(pointer.x * scale, pointer.y * scale);
    if (pointer.kind != PanelPointer::Kind::Move) {
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, pointer.kind == PanelPointer::Kind::Press);
    }
    if (pointer.kind == PanelPointer::Kind::Release) {
        ImGui_ImplGlfw_CursorEnterCallback(pageWindow, GLFW_FALSE);
    }
}

void apply(const TouchResponse& response, float scale) {
    turnAndZoom(camera, response);
    if (response.panel) {
        movePanelPointer(*response.panel, scale);
    }
}

// Every touch on the canvas is the viewer's: its default (scrolling, the page's
// zoom, the mouse events a browser makes of a tap, which would ask for the pointer
// lock) is prevented. Positions are CSS pixels in the canvas.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    const float scale = bufferPixelsPerCssPixel();
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& changed = event->touches[i];
        if (!changed.isChanged) {
            continue;
        }
        const TouchPoint touch{changed.identifier, static_cast<float>(changed.targetX),
                               static_cast<float>(changed.targetY)};
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            apply(gestures.start(touch, onPanel(ImVec2(touch.x * scale, touch.y * scale)), camera.zoom),
                  scale);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            apply(gestures.move(touch, camera.zoom), scale);
        } else {
            apply(gestures.end(touch), scale);
        }
    }
    return EM_TRUE;
}

} // namespace

void connectTouches(GLFWwindow* window) {
    pageWindow = window;
    emscripten_set_touchstart_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvasSelector, nullptr, EM_FALSE, onTouch);
}
