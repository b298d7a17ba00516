// The few start-up steps and the run of the frames that the viewer's host does
// its own way: the desktop's window system (DesktopHost.cpp) or the browser's page
// (BrowserHost.cpp and its parts, BrowserPage.h). The build picks one; main reads
// the same on both.
#pragma once

struct FrameContext;
struct GLFWwindow;

// Window hints beyond the GL context's, before the window is made.
void hintWindow();

// Asks for one swap per refresh of the display (vsync), once the context is
// current: a viewer that swaps faster than the screen shows frames only spends power.
void syncSwapsToDisplay();

// Connects the input and size events that the host delivers its own way, after
// the callbacks every host registers and before the UI backend chains to them.
void connectWindow(GLFWwindow* window);

// Seeds the C library's generator where its unseeded start would not give the
// noise the desktop's.
void seedNoise();

// UI settings the host needs, before the UI backends are set up.
void prepareUi();

// Adjusts what the UI backends installed, once they are set up.
void adjustUiBackends();

// Loads the GL entry points where the host needs a loader. False on failure.
bool loadGlEntryPoints();

// Runs the frames until the window is asked to close. In a browser it does not
// return: main's stack, where `context` lives, stays as it is.
void runFrames(FrameContext& context);
