// One frame of the viewer, step by step, for whoever drives the frames: the
// viewer's own loop, the frame benchmark and the GL test rig.
#pragma once

#include "Viewer.h"

struct GLFWwindow;
class FlyCamera;

// The parts around the scene that a frame takes. The viewer takes them all; a
// driver without the UI's backends, or one that reads the back buffer after the
// frame, leaves some out.
struct FrameParts {
    bool ui = true;           // the control panel, begun before the scene and drawn over it
    bool input = true;        // the keyboard, polled once the view is taken
    bool reportErrors = true; // one pending GL error, on standard output
    bool present = true;      // buffer swap and event poll
};

// Everything a frame works on, behind one pointer so that a main-loop callback
// can be handed it.
struct FrameContext {
    FrameContext(GLFWwindow* window, Viewer& viewer, const FlyCamera& camera)
        : window(window), viewer(&viewer), camera(&camera) {}

    GLFWwindow* window; // may be null when neither input nor present is taken
    Viewer* viewer;
    const FlyCamera* camera;
    FrameParts parts;
    FrameHook hook;
};

// Runs one frame at the framebuffer size the resize handler last recorded.
// Returns false when there was nothing to draw into (minimised).
bool stepFrame(FrameContext& context);

// stepFrame for a main-loop callback; `context` is a FrameContext.
void stepFrameCallback(void* context);
