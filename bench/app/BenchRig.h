// What every frame benchmark starts from: the viewer built in a hidden 4.6 window of
// the viewer's size (scaled as the viewer's is on a scaled desktop), with its UI,
// running in a directory that holds the shader files; and the copy floor that the
// timings are measured against.
#pragma once

#include "Frame.h"
#include "Viewer.h"

#include <chrono>

struct GLFWwindow;

extern GLFWwindow* benchWindow;
extern Viewer* benchViewer;

// Sets up the above, then runs the benchmarks registered and those `registerMore`
// adds once the viewer exists. main's whole body.
int runFrameBenchmarks(int argc, char** argv, void (*registerMore)() = nullptr);

// The frame as the main loop runs it.
FrameContext viewerFrame();

// Milliseconds since `mark`, which moves on to now.
double millisecondsSince(std::chrono::steady_clock::time_point& mark);

// 25 full-screen passes that each copy one texel, timed: no pass can cost less.
double timeCopyFloor();

// The nine-tap blur the project's kernel is measured against, compiled once.
const ShaderProgram& referenceBlur();

// Times `work` (milliseconds, to its last GPU command) right after the copy floor:
// the two share whatever else the machine is doing at the time, so their ratio
// holds while absolute times drift.
struct AgainstFloor {
    double floorMs = 0.0;
    double workMs = 0.0;
    double ratio() const { return workMs / floorMs; }
};
template <typename Work> AgainstFloor timeAgainstFloor(Work&& work) {
    AgainstFloor timed;
    timed.floorMs = timeCopyFloor();
    auto mark = std::chrono::steady_clock::now();
    work();
    glFinish();
    timed.workMs = millisecondsSince(mark);
    return timed;
}
