// Keyboard, mouse and window-size input: the global camera and the handlers
// that drive it.
#pragma once

#include "FlyCamera.h"

struct GLFWwindow;

extern FlyCamera camera;
extern float deltaTime;
extern float lastFrame;
extern bool firstMouse;
extern float lastX;
extern float lastY;
extern bool cursorCaptured;
extern bool toggleKeyHeld;

// The framebuffer size last reported by the window system; the render targets and
// the projection follow it. Zero while the window is minimised.
extern int framebufferWidth;
extern int framebufferHeight;
// The screen's density as last reported: GLFW's content scale on the desktop, the
// drawing buffer over the canvas's CSS size in a browser. The panel follows it.
extern float contentScale;

// Frees or captures the cursor.
constexpr int cursorToggleKey = 258; // GLFW_KEY_TAB

// Whether the page, not the viewer, locks and frees the pointer: in a browser a lock
// is granted only inside a click or key handler, and Escape belongs to the browser.
// Where it does, the pointer starts free, and Escape does not quit.
extern const bool pageOwnsPointer;

// Whether the page hands onKey each key by its place on the keyboard, and onKey's
// presses and releases are then the key state. On the desktop the window system's
// key state is, where GLFW names keys by their place already; so W/A/S/D fly on any
// layout on both.
extern const bool keysFromPage;

// Polls the keyboard once a frame. A key pressed and released since the last poll
// counts as pressed at this poll, once; a held key as pressed at every poll. The
// toggle key released and pressed again since the last poll toggles again.
void handleFrameInput(GLFWwindow* window);
// Records key presses and releases for the poll above. Installed before the UI
// backend, which chains to it; in a browser, called by the page with each key by its
// place on the keyboard.
void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
// Tells onKey of a release for every key it holds down.
void releaseHeldKeys();
// The page's pointer lock was taken or given up.
void onPointerCaptureChange(bool captured);
// A browser wheel event's delta in the desktop's wheel steps, up positive.
float wheelNotches(double delta, unsigned long deltaMode);
void onFramebufferResize(GLFWwindow* window, int width, int height);
// The window went to a screen of another density, or the density changed.
void onContentScaleChange(GLFWwindow* window, float xScale, float yScale);
void onCursorMove(GLFWwindow* window, double x, double y);
void onScroll(GLFWwindow* window, double xOffset, double yOffset);
// A pointer entering the window while the cursor is captured is captured too.
void onCursorEnter(GLFWwindow* window, int entered);
