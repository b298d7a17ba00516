/*
 * Builds the GL objects the viewer draws with, keeps their size and projection matched to the
 * framebuffer, and runs each frame through scene, blur and composite. Everything hangs off one
 * Viewer, whose state outlives a rebuild while its GL names are replaced. A GL context must be
 * current throughout, and fitToFramebuffer has to accept the size before drawFrame uses the
 * targets and projection.
 */
#include "Viewer.h"

#include "DataFiles.h"
#include "FlyCamera.h"
#include "Input.h"
#include "NoiseTexture.h"
#include "WindowSize.h"

#include <GLFW/glfw3.h>

#include <iostream>

Viewer createViewer(const FlyCamera& camera) {
    Viewer viewer;
    viewer.rect = createScreenRect();
    glEnable(GL_DEPTH_TEST);
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;

    // From here the order matters: the noise texture and the bloom targets are each handed shader
    // programs that must already be built.
    viewer.sphere = createSphereBuffers(viewer.sun);

    viewer.SunShader = ShaderProgram(shaderFile("SunVert.vert").c_str(), shaderFile("SunFrag.frag").c_str());
    viewer.blurShader =
        ShaderProgram(shaderFile("GaussianBlur.vert").c_str(), shaderFile("GaussianBlur.frag").c_str());
    viewer.PlanetShader =
        ShaderProgram(shaderFile("planetVert.vert").c_str(), shaderFile("planetFrag.frag").c_str());
    viewer.bloomFinal =
        ShaderProgram(shaderFile("bloomFinal.vert").c_str(), shaderFile("bloomFinal.frag").c_str());

    // Provisional, for the nominal window size; fitToFramebuffer replaces it with one for the real
    // framebuffer.
    viewer.state.projection = buildProjection(camera.zoom, windowWidth, windowHeight);
    viewer.noiseTex = createNoiseTexture(viewer.SunShader);
    setPlanetStartupUniforms(viewer.PlanetShader, viewer.lighting, viewer.state, viewer.sun.radius());
    viewer.targets = createBloomTargets(viewer.blurShader, viewer.bloomFinal);
    viewer.state.planetPos = planetStartPos;
    return viewer;
}

// Frees the GL objects but leaves their names in the const viewer, so it must not be drawn with
// afterwards. GL ignores names that are zero.
void deleteViewerObjects(const Viewer& viewer) {
    glDeleteVertexArrays(1, &viewer.rect.rectVAO);
    glDeleteBuffers(1, &viewer.rect.rectVBO);
    glDeleteVertexArrays(1, &viewer.sphere.SunVAO);
    glDeleteBuffers(1, &viewer.sphere.SunVBO);
    glDeleteBuffers(1, &viewer.sphere.SunIndex);
    for (const ShaderProgram* program :
         {&viewer.SunShader, &viewer.blurShader, &viewer.PlanetShader, &viewer.bloomFinal}) {
        glDeleteProgram(program->programId);
    }
    glDeleteTextures(1, &viewer.noiseTex);
    const SceneTargets& scene = viewer.targets.scene;
    glDeleteFramebuffers(1, &scene.postProcessingFBO);
    glDeleteTextures(1, &scene.postProcessingTexture);
    glDeleteTextures(1, &scene.bloomTexture);
    glDeleteRenderbuffers(1, &scene.rboDepth);
    const PingPong& pingpong = viewer.targets.pingpong;
    glDeleteFramebuffers(2, pingpong.pingpongFBO);
    glDeleteTextures(2, pingpong.pingpongBuffer);
    const BlurSamplers& samplers = viewer.targets.samplers;
    glDeleteSamplers(1, &samplers.texels);
    glDeleteSamplers(1, &samplers.filtered);
}

void rebuildViewer(Viewer& viewer, const FlyCamera& camera) {
    // Copied out first, since createViewer starts from default state and would put the planet back
    // at its start.
    const SceneState state = viewer.state;
    viewer = createViewer(camera);
    viewer.state = state;
}

void updateFrameTiming(const ShaderProgram& SunShader) {
    const float currentFrame = static_cast<float>(glfwGetTime());
    // Taken before lastFrame is overwritten: frames at 5.00 s and 5.02 s give 0.02.
    deltaTime = currentFrame - lastFrame;
    lastFrame = currentFrame;
    SunShader.setUniformFloat("time", currentFrame);
    SunShader.setUniformFloat("prevTime", lastFrame);
}

// Drops the time since the last frame from the next deltaTime: after a 10 s pause, a frame 0.02 s
// later measures 0.02, not 10.02.
void restartFrameClock() {
    lastFrame = static_cast<float>(glfwGetTime());
}

bool fitToFramebuffer(Viewer& viewer, const FlyCamera& camera, int width, int height) {
    // An empty framebuffer would make buildProjection divide by zero; the old targets and
    // projection stay.
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (width != viewer.targets.width || height != viewer.targets.height) {
        resizeBloomTargets(viewer.targets, width, height);
        // The resize comes after the frame bound the noise texture for the scene.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, viewer.noiseTex);
    }
    // Rebuilt even at an unchanged size, because the camera's zoom may have changed.
    viewer.state.projection = buildProjection(camera.zoom, width, height);
    return true;
}

void notifyStage(const FrameHook& hook, FrameStage stage) {
    if (hook.afterStage != nullptr) {
        hook.afterStage(stage, hook.context);
    }
}

void drawFrame(Viewer& viewer, const FrameView& frame, const FlyCamera& camera, const FrameHook& hook) {
    const SceneExtent drawn = drawScene(viewer, frame, camera);
    notifyStage(hook, FrameStage::scene);
    // Only the sun glows, so its rectangle alone bounds the blur's input.
    const Glow glow = blurBrightTarget(viewer.targets, viewer.rect, viewer.blurShader, drawn.sun);
    notifyStage(hook, FrameStage::blur);
    // The glow spreads past the sun and the planet may lie outside it, so the composite covers
    // both.
    composite(viewer.targets, glow.texture, enclosing(glow.lit, drawn.planet), viewer.rect,
              viewer.bloomFinal);
    notifyStage(hook, FrameStage::composite);
}

void writeGlError(GLenum error) {
    // The stream keeps its number base, hence the return to decimal; 1282 prints as 0x502.
    std::cout << "Error 0: 0x" << std::hex << error << std::dec << std::endl;
}
