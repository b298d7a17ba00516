/*
 * Opens a hidden OpenGL 4.6 core window, builds the viewer in it from copied shader files, and
 * gives the render tests ways to drive frames and read back GL state. A suite calls startRig once,
 * SetUp makes the context current before each test, and destroyViewerRig takes everything down at
 * the end. The framebuffer size travels through the shared framebufferWidth and framebufferHeight,
 * filled when the window is created and awaited by resizeWindow. The readers change GL bindings as
 * they work: the texture and renderbuffer ones leave their object bound, the framebuffer ones
 * leave the default framebuffer bound.
 */
#include "ViewerRig.h"

#include "FlyCamera.h"
#include "Frame.h"
#include "Input.h"
#include "Process.h"
#include "ShaderFiles.h"
#include "TempDirectory.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace tvtest {

ViewerRig createViewerRig(const FlyCamera& camera, const std::function<void()>& beforeBuild) {
    ViewerRig rig;
    rig.window = createHiddenContext(4, 6, GlProfile::core, windowWidth, windowHeight);
    if (rig.window == nullptr) {
        return rig;
    }
    glfwSetFramebufferSizeCallback(rig.window, onFramebufferResize);
    // The callback only fires when the size changes, so the shared size has to be filled in once
    // by hand.
    glfwGetFramebufferSize(rig.window, &framebufferWidth, &framebufferHeight);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (beforeBuild) {
        beforeBuild();
    }

    // The viewer reads its shaders by relative name.
    const TempDirectory shaderDir("render-shaders");
    copyShaderFiles(shaderDir.path());
    // Declared after shaderDir and so destroyed before it, since locals go in reverse order: the
    // directory object outlives the stay in it.
    const InWorkingDirectory inShaders(shaderDir.path());
    // The noise image's step factors come from rand(): start the generator where an
    // unseeded process starts it, so a test can draw the same factors again.
    std::srand(1);
    rig.startupOutput = captureCout([&] { rig.viewer = std::make_unique<Viewer>(createViewer(camera)); });
    return rig;
}

void destroyViewerRig(ViewerRig& rig) {
    // The viewer goes first, while its GL context still exists; then the window that owns the
    // context, then GLFW itself. The checks let this run on a rig that never got a window.
    rig.viewer.reset();
    if (rig.window != nullptr) {
        glfwDestroyWindow(rig.window);
        rig.window = nullptr;
    }
    glfwTerminate();
}

// Only a starting value, which startRig replaces. A yaw of -90 degrees with no pitch looks down
// -z.
FlyCamera ViewerRigSuite::camera(glm::vec3(0.0f, 0.0f, 3.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);
ViewerRig ViewerRigSuite::rig;

void ViewerRigSuite::startRig(glm::vec3 eye, const std::function<void()>& beforeBuild) {
    // The camera is set first because the viewer is built from it.
    camera = FlyCamera(eye, glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);
    rig = createViewerRig(camera, beforeBuild);
}

void ViewerRigSuite::resizeWindow(int width, int height) {
    glfwSetWindowSize(rig.window, width, height);
    // A window resize is only a request to the X server, and the new size arrives later as an
    // event. The short waits below return even when no event comes, so the five-second limit is
    // still checked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((framebufferWidth != width || framebufferHeight != height) &&
           std::chrono::steady_clock::now() < deadline) {
        glfwWaitEventsTimeout(0.05);
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
    // carries on unless it checks for it.
    ASSERT_EQ(framebufferWidth, width);
    ASSERT_EQ(framebufferHeight, height);
    // The software driver takes the window's new size at the next buffer swap, as it
    // does at the end of every frame of the main loop.
    glfwSwapBuffers(rig.window);
}

void ViewerRigSuite::SetUp() {
    ASSERT_NE(rig.window, nullptr) << "no 4.6 core context on display '" << useTestDisplay() << "'";
    glfwMakeContextCurrent(rig.window);
}

bool runFrame(Viewer& viewer, const FlyCamera& camera, double seconds) {
    // Sets GLFW's timer, which runs on from this value, so the frame reads this time or very
    // slightly later.
    glfwSetTime(seconds);
    // No window is passed, which works because the parts that would need one, input and
    // presenting, are switched off below.
    FrameContext context(nullptr, viewer, camera);
    // No UI context and no keyboard here; the back buffer and any GL error are left
    // for the test to read.
    context.parts.ui = false;
    context.parts.input = false;
    context.parts.reportErrors = false;
    context.parts.present = false;
    return stepFrame(context);
}

Image readBackBuffer(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * height * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // With the default alignment of 4, GL pads rows whose byte count is no multiple of four: 10
    // pixels take 30 bytes but would be stored as 32, and the row arithmetic below would drift.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    image.rgb.resize(bottomUp.size());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // GL returns the bottom row first, while the image starts at the top. With a height of 850,
    // row 0 is copied to row 849 and row 849 to row 0.
    for (int row = 0; row < height; ++row) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * rowBytes), rowBytes,
                    image.rgb.begin() + static_cast<std::ptrdiff_t>((height - 1 - row) * rowBytes));
    }
    return image;
}

TextureShape describeTexture(GLuint texture) {
    // The fields start at zero, so a failed query shows up as a mismatch and not as a stray value.
    TextureShape shape{};
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &shape.internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &shape.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &shape.height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &shape.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &shape.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &shape.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &shape.wrapT);
    return shape;
}

RenderbufferShape describeRenderbuffer(GLuint renderbuffer) {
    RenderbufferShape shape{};
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &shape.internalFormat);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &shape.width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &shape.height);
    return shape;
}

Attachment describeAttachment(GLuint framebuffer, GLenum attachment) {
    Attachment found{};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &found.type);
    // The later queries depend on the type: asking for a texture level when no texture is attached
    // is a GL error, which would upset the tests that end by checking glGetError. Fields that do
    // not apply stay zero.
    if (found.type != GL_NONE) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &found.name);
    }
    if (found.type == GL_TEXTURE) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &found.level);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return found;
}

GLenum framebufferStatus(GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return status;
}

} // namespace tvtest
