// The glow: the scene goes into two colour targets, the bright one is blurred by
// alternating passes between two ping-pong targets, and the composite combines
// the scene with the glow on the window.
#pragma once

#include <glad/gl.h>

#include <string>

class ShaderProgram;

constexpr int windowWidth = 1200;
constexpr int windowHeight = 850;
constexpr unsigned blurPassCount = 25;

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

struct BloomTargets {
    SceneTargets scene;
    PingPong pingpong;
    int width = windowWidth;
    int height = windowHeight;
};

ScreenRect createScreenRect();

// Writes one line on the completeness of the framebuffer bound to GL_FRAMEBUFFER.
void reportFramebufferStatus(const std::string& label);

// Builds every target at windowWidth x windowHeight with its console reports, sets
// the blur and composite samplers and leaves the default framebuffer bound.
BloomTargets createBloomTargets(const ShaderProgram& blurShader, const ShaderProgram& bloomFinal);

// Gives every target a new size under the same names; contents are undefined after.
void resizeBloomTargets(BloomTargets& targets, int width, int height);

// Runs the blur passes over the bright target and returns the texture written last.
GLuint blurBrightTarget(const BloomTargets& targets, const ScreenRect& rect, const ShaderProgram& blurShader);

// Draws scene plus glow onto the default framebuffer.
void composite(const BloomTargets& targets, GLuint glowTexture, const ScreenRect& rect,
               const ShaderProgram& bloomFinal);
