// Everything the viewer draws with, built once at start-up, and the per-frame
// steps that use it.
#pragma once

#include "BloomChain.h"
#include "ScenePass.h"
#include "ShaderProgram.h"
#include "SphereMesh.h"

class FlyCamera;

struct Viewer {
    ScreenRect rect;
    SphereMesh sun{1.0f, 72, 36, true, 3};
    SphereBuffers sphere;
    ShaderProgram SunShader;
    ShaderProgram blurShader;
    ShaderProgram PlanetShader;
    ShaderProgram bloomFinal;
    SceneLighting lighting;
    SceneState state;
    GLuint noiseTex = 0;
    BloomTargets targets;
};

// Builds every GPU resource in start-up order, writing the start-up console lines.
// The shader files are read from the working directory.
Viewer createViewer(const FlyCamera& camera);

// Deletes every GPU object the viewer made. On a lost context the objects went with
// it and GL only gives up their names, so that none reaches a new one; rebuildViewer
// then replaces them all.
void deleteViewerObjects(const Viewer& viewer);

// Builds every GPU resource again as createViewer does, with its console lines, and
// keeps the scene's state (the slider's noise scale, the planet's place): for a new
// context in place of a lost one.
void rebuildViewer(Viewer& viewer, const FlyCamera& camera);

// Updates deltaTime and lastFrame from the timer and gives the sun program its clock.
void updateFrameTiming(const ShaderProgram& SunShader);

// After a time in which no frame ran (a minimised window, a hidden page), the next
// frame's step counts from now: what a held key or the stick moves does not jump.
void restartFrameClock();

// Makes the render targets and the projection follow the framebuffer size and the
// camera's zoom. Returns false while there is nothing to draw into (minimised).
bool fitToFramebuffer(Viewer& viewer, const FlyCamera& camera, int width, int height);

// The stages of a frame in their order, after each of which a FrameHook is told.
enum class FrameStage { scene, blur, composite, finished };

// Told after each stage of a frame, so that a benchmark can time the stages apart.
// Empty in the viewer.
struct FrameHook {
    void (*afterStage)(FrameStage stage, void* context) = nullptr;
    void* context = nullptr;
};

void notifyStage(const FrameHook& hook, FrameStage stage);

// Scene pass, blur passes and composite onto the default framebuffer.
void drawFrame(Viewer& viewer, const FrameView& frame, const FlyCamera& camera, const FrameHook& hook = {});

// The per-frame error report, after the frame's drawing: one pending GL error, if
// any, on standard output. The desktop reads it at once (platform/Desktop.cpp); the
// browser reads it once the GPU has done the frame (platform/Browser.cpp).
void reportGlError();

// The report's line for one error.
void writeGlError(GLenum error);
