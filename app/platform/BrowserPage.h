// The parts of the viewer's host in a web page, each in a file of its own:
// BrowserHost.cpp (the host's steps, keys, the pointer lock, a lost context),
// BrowserCanvas.cpp (the canvas's size), BrowserTouch.cpp (touches),
// BrowserView.cpp (the view in the link, the page's buttons) and browser-glfw.js
// (what the runtime's GLFW emulation is told to do otherwise).
#pragma once

struct GLFWwindow;

inline constexpr const char* canvasSelector = "#canvas";

// Fits the drawing buffer to the canvas's CSS size at the screen's density (capped),
// and tells the panel that density. Before every frame.
void fitCanvasToPage();

// Drawing-buffer pixels a CSS pixel, as the canvas stands: the panel and the pointer
// are measured in the former, touches come in the latter.
float bufferPixelsPerCssPixel();

// Touches on the canvas look, pinch-zoom and work the panel from now on.
void connectTouches(GLFWwindow* window);

// The runtime's GLFW emulation, amended (browser-glfw.js): touches reach the viewer
// only as touches, and the pointer is measured in the drawing buffer's pixels.
extern "C" void telluvane_amend_glfw();

// Whether a Tab press (with Shift or not) moves the page's focus rather than the
// viewer's capture (browser-glfw.js).
extern "C" int telluvane_tab_moves_focus(int shift);

// Asks for the pointer lock, taking a refusal quietly (browser-glfw.js).
extern "C" void telluvane_request_pointer_lock();
