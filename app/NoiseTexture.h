// The sun's noise texture: simplex noise summed over octaves, one octave more per
// channel, tinted with two colours split at the noise midpoint.
#pragma once

#include <glad/gl.h>

#include <glm/vec4.hpp>

#include <vector>

class ShaderProgram;

constexpr int noiseWidth = 512;
constexpr int noiseHeight = 512;
inline const glm::vec4 sunColor(1.0f, 0.8f, 0.0f, 1.0f);
inline const glm::vec4 sunColor2(0.1f, 0.1f, 0.1f, 0.5f);

struct NoiseStepFactors {
    float fx; // per column
    float fy; // per row
};

// Draws two values from the never-seeded C generator: the first sets fx, the second fy.
NoiseStepFactors drawNoiseStepFactors();

// One texel's four channels, before any tinting is undone.
glm::vec4 noiseTexel(int column, int row, NoiseStepFactors steps);

// noiseWidth x noiseHeight RGBA floats, rows outermost. Rows are shared out over
// the available cores; every texel depends on its own coordinates only, so the
// image is the same however the rows are split.
std::vector<float> generateNoiseImage(NoiseStepFactors steps, unsigned threadCount = 0);

// Uploads the image as immutable one-level RGBA32F storage and returns the texture.
GLuint uploadNoiseTexture(const std::vector<float>& image);

// Generates, uploads and releases the image, then gives the sun program its
// texture uniforms. Returns the texture.
GLuint createNoiseTexture(const ShaderProgram& SunShader);
