// The glow: the scene goes into two colour targets, the bright one is blurred by
// alternating passes between two ping-pong targets, and the composite combines
// the scene with the glow on the window.
#pragma once

#include "GlowScale.h"
#include "SphereBounds.h"
#include "WindowSize.h"

#include "GlApi.h"

#include <string>

class ShaderProgram;

constexpr unsigned blurPassCount = 25;
// How many glow texels one blur pass reaches at most on either side along its
// axis: it reads the texels 1 and 2 away, or nearer ones below the reference span.
constexpr int blurReachTexels = 2;

// Two triangles covering the viewport: x, y, z, u, v per vertex.
struct ScreenRect {
    GLuint rectVAO = 0;
    GLuint rectVBO = 0;
};

// The scene pass's framebuffer: the full scene, its bright parts, and depth.
struct SceneTargets {
    GLuint postProcessingFBO = 0;
    GLuint postProcessingTexture = 0;
    GLuint bloomTexture = 0;
    GLuint rboDepth = 0;
};

struct PingPong {
    GLuint pingpongFBO[2] = {};
    GLuint pingpongBuffer[2] = {};
};

// How the blur reads: whole texels, or the picture's bright target filtered down
// where the glow's targets are smaller than it.
struct BlurSamplers {
    GLuint texels = 0;
    GLuint filtered = 0;
};

// The scene targets are the picture's size; the ping-pong targets the glow's.
struct BloomTargets {
    SceneTargets scene;
    PingPong pingpong;
    BlurSamplers samplers;
    int width = windowWidth;
    int height = windowHeight;
    GlowLayout glow = glowLayoutFor(windowWidth, windowHeight);
};

ScreenRect createScreenRect();

// Writes one line on the completeness of the framebuffer bound to GL_FRAMEBUFFER.
void reportFramebufferStatus(const std::string& label);

// Builds every target at windowWidth x windowHeight with its console reports, sets
// the blur and composite samplers and leaves the default framebuffer bound.
BloomTargets createBloomTargets(const ShaderProgram& blurShader, const ShaderProgram& bloomFinal);

// Gives every target a new size under the same names, the ping-pong targets the
// glow's for that picture size; contents are undefined after.
void resizeBloomTargets(BloomTargets& targets, int width, int height);

// The blurred bright target: the texture the last pass wrote, black outside
// `extent` (glow texels); `lit` holds every picture pixel that reads it as other
// than black.
struct Glow {
    GLuint texture = 0;
    PixelRect extent;
    PixelRect lit;
};

// Runs the blur passes over the bright target. Only `glowSource` (picture pixels)
// of the bright target may hold anything but black; each pass draws only where the glow can have
// spread by then, and the rest of both ping-pong targets is black, as full-screen
// passes would leave it. Leaves the scissor test off.
Glow blurBrightTarget(const BloomTargets& targets, const ScreenRect& rect, const ShaderProgram& blurShader,
                      const PixelRect& glowSource);

// Draws scene plus glow onto the default framebuffer. Outside `lit` both must be
// black, which the composite would turn into black: there it only clears. Leaves the
// scissor test off.
void composite(const BloomTargets& targets, GLuint glowTexture, const PixelRect& lit, const ScreenRect& rect,
               const ShaderProgram& bloomFinal);
