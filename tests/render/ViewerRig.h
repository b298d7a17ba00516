// A viewer built in a hidden 1200 x 850 window of the test X server, frames run as
// the main loop runs them, and readers for the GL state the render tests check.
#pragma once

#include "CapturedCout.h"
#include "Ppm.h"
#include "Viewer.h"

#include "FlyCamera.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

struct GLFWwindow;

namespace tvtest {

struct ViewerRig {
    GLFWwindow* window = nullptr;
    std::unique_ptr<Viewer> viewer;
    std::string startupOutput; // what building the viewer wrote to standard output
};

// Creates the window and builds the viewer from copies of the shader files. The
// rig has no window when no 4.6 core context can be had. `beforeBuild` runs once the
// GL entry points are loaded, before the viewer is built.
ViewerRig createViewerRig(const FlyCamera& camera, const std::function<void()>& beforeBuild = {});
void destroyViewerRig(ViewerRig& rig);

// A test suite sharing one rig, built once for the whole suite around a camera
// that looks down -z from `eye`.
class ViewerRigSuite : public ::testing::Test {
protected:
    static FlyCamera camera;
    static ViewerRig rig;

    static void startRig(glm::vec3 eye, const std::function<void()>& beforeBuild = {});
    // Resizes the window and lets the resize handler hear of it, as the event poll would.
    static void resizeWindow(int width, int height);
    static void TearDownTestSuite() { destroyViewerRig(rig); }
    void SetUp() override;

    Viewer& viewer() { return *rig.viewer; }
};

// One frame as the main loop draws it, UI, keyboard and swap aside, at a fixed timer reading, sized
// by the framebuffer size the resize handler last recorded. Returns false when the
// frame was skipped.
bool runFrame(Viewer& viewer, const FlyCamera& camera, double seconds);

// The default framebuffer's back buffer, rows top to bottom.
Image readBackBuffer(int width, int height);

struct TextureShape {
    GLint internalFormat, width, height, minFilter, magFilter, wrapS, wrapT;
};
TextureShape describeTexture(GLuint texture);

struct RenderbufferShape {
    GLint internalFormat, width, height;
};
RenderbufferShape describeRenderbuffer(GLuint renderbuffer);

struct Attachment {
    GLint type, name, level;
};
Attachment describeAttachment(GLuint framebuffer, GLenum attachment);

GLenum framebufferStatus(GLuint framebuffer);

} // namespace tvtest
