/*
 * Measures how a blur program spreads light by running the bloom chain on one lit texel and
 * reading the result back to the CPU. Both programs go through the same targets one after the
 * other, each run first overwriting the bright texture, so neither sees the other's output. The
 * two red-channel images are then reduced to a spread each and compared texel by texel. A current
 * GL context is needed throughout.
 */
#include "BlurKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

// The common nine-tap loop: the direction is chosen once, before it.
const char* const referenceBlurSource = R"(#version 460 core
layout(location = 0) out vec4 blurred;
in vec2 texCoord;
uniform sampler2D image;
uniform int horizontal;
const float weight[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
void main() {
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 d = horizontal == 1 ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    vec3 sum = texture(image, texCoord).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(image, texCoord + d * i).rgb * weight[i];
        sum += texture(image, texCoord - d * i).rgb * weight[i];
    }
    blurred = vec4(sum, 1.0);
}
)";

// The least a full-screen pass can do: read one texel and write it.
const char* const copyBlurSource = R"(#version 460 core
layout(location = 0) out vec4 blurred;
uniform sampler2D image;
void main() {
    blurred = texelFetch(image, ivec2(gl_FragCoord.xy), 0);
}
)";

ShaderProgram buildBlurVariant(const std::string& fragmentSource) {
    const std::string path = "blur-variant.frag";
    {
        // The inner scope closes the stream, which flushes the source to disk before ShaderProgram
        // opens the same path.
        std::ofstream file(path);
        file << fragmentSource;
    }
    ShaderProgram program("GaussianBlur.vert", path.c_str());
    // The constructor has already read the source, so the file can go.
    std::remove(path.c_str());
    return program;
}

namespace {

// The glow's red channel, rows bottom to top.
std::vector<float> glowResponse(const BloomTargets& targets, const ScreenRect& rect,
                                const ShaderProgram& program) {
    const int w = targets.width;
    const int h = targets.height;
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
    // Rows are stored one after another with four floats a texel: at 8 by 4 the middle is (4, 2),
    // so index (2 * 8 + 4) * 4 = 80. Only red is lit because only red is read back.
    rgba[(static_cast<std::size_t>(h / 2) * w + w / 2) * 4] = 1.0f;
    glBindTexture(GL_TEXTURE_2D, targets.scene.bloomTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    const GLuint result = blurBrightTarget(targets, rect, program, wholeFramebuffer(w, h)).texture;
    glBindTexture(GL_TEXTURE_2D, result);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    std::vector<float> red(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < red.size(); ++i) {
        red[i] = rgba[i * 4];
    }
    return red;
}

// Treats the response as weights: the first pass finds the total and the centre, the second the
// variance about that centre, so the total must not be zero. A single row of 1, 2, 1 gives light
// 4, centre x = 1 and sigmaX = sqrt(2 / 4), about 0.71, with sigmaY 0.
Spread spreadOf(const std::vector<float>& response, int width, int height) {
    double total = 0, mx = 0, my = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = response[static_cast<std::size_t>(y) * width + x];
            total += v;
            mx += v * x;
            my += v * y;
        }
    }
    mx /= total;
    my /= total;
    double vx = 0, vy = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = response[static_cast<std::size_t>(y) * width + x];
            vx += v * (x - mx) * (x - mx);
            vy += v * (y - my) * (y - my);
        }
    }
    return {std::sqrt(vx / total), std::sqrt(vy / total), total};
}

} // namespace

GlowShape measureGlowShape(const BloomTargets& targets, const ScreenRect& rect, const ShaderProgram& ours,
                           const ShaderProgram& reference) {
    const std::vector<float> mine = glowResponse(targets, rect, ours);
    const std::vector<float> theirs = glowResponse(targets, rect, reference);
    float worst = 0.0f;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        worst = std::max(worst, std::abs(mine[i] - theirs[i]));
    }
    // Dividing by the peak makes the difference relative: 0.001 against a peak of 0.04 gives
    // 0.025.
    const float peak = *std::max_element(theirs.begin(), theirs.end());
    return {spreadOf(mine, targets.width, targets.height), spreadOf(theirs, targets.width, targets.height),
            worst / peak};
}
