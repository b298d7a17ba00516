// The viewer inside a web page (the browser build only).
#pragma once

struct FrameContext;
struct GLFWwindow;

// Ties the viewer to its page: the canvas follows the page's size at the screen's
// pixel density (capped at 2) and the panel follows that density, a click locks the
// pointer, Tab frees and locks it, the wheel zooms in the desktop's steps, keys count
// by their place on the keyboard, and touches look, pinch-zoom and work the panel.
void connectBrowserPage(GLFWwindow* window);

// Takes the wheel over from the UI backend's own handler. Once the backend is set up.
void connectBrowserUi();

// Hands the frames to the browser, which runs one per animation frame. Does not
// return: main's stack, where `loop` lives, stays as it is.
void runBrowserFrames(FrameContext& loop);
