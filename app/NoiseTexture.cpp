/*
 * Builds an RGBA float noise image on the CPU and turns it into a GL texture for the sun shader.
 * createNoiseTexture runs the whole path: two rand() draws give the step factors, bands of rows
 * are filled in parallel, then the image is uploaded and the shader's uniforms are set. A texel
 * depends only on its column, row and step factors, so the thread count changes the speed but not
 * the picture. Generating the image makes no GL call; the upload needs a current context.
 */
#include "NoiseTexture.h"

#include "GlCapabilities.h"
#include "ShaderProgram.h"

#include <glm/gtc/noise.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

NoiseStepFactors drawNoiseStepFactors() {
    // Separate statements: the first value must go to fx.
    const float fx = static_cast<float>(std::rand() % 256) * 0.03f;
    const float fy = static_cast<float>(std::rand() % 256) * 0.05f;
    // fx lies in 0 to 7.65 and fy in 0 to 12.75; a draw of 0 makes the image constant along that
    // axis.
    return {fx, fy};
}

glm::vec4 noiseTexel(int column, int row, NoiseStepFactors steps) {
    const float x = static_cast<float>(column) * steps.fx;
    const float y = static_cast<float>(row) * steps.fy;
    float frequency = 0.7f;
    const float amplitude = 1.0f;
    float sum = 0.0f;
    glm::vec4 texel;
    for (int k = 0; k < 4; ++k) {
        // The first coordinate is offset by the frequency, not scaled by it.
        const float n = glm::simplex(glm::vec2(x + frequency, y * frequency)) / amplitude;
        sum += n;
        float v = (sum + 1.0f) / 2.0f;
        // Forces the second branch below, so alpha is sunColor2[3] whatever the noise.
        if (k == 3) {
            v = 1.0f;
        }
        texel[k] = v < 0.5f ? v + sunColor[k] : v * sunColor2[k];
        frequency *= 2.0f;
    }
    return texel;
}

namespace {

// Writes only its own rows, so bands can be filled at the same time without a lock.
void generateRows(float* image, int rowBegin, int rowEnd, NoiseStepFactors steps) {
    for (int i = rowBegin; i < rowEnd; ++i) {
        for (int j = 0; j < noiseWidth; ++j) {
            const glm::vec4 texel = noiseTexel(j, i, steps);
            float* out = image + (static_cast<std::size_t>(i) * noiseWidth + j) * 4;
            std::copy(&texel[0], &texel[0] + 4, out);
        }
    }
}

} // namespace

std::vector<float> generateNoiseImage(NoiseStepFactors steps, unsigned threadCount) {
    return generateNoiseImage(steps, threadCount,
                              [](std::function<void()> work) { return std::thread(std::move(work)); });
}

std::vector<float> generateNoiseImage(NoiseStepFactors steps, unsigned threadCount,
                                      const NoiseWorkerStarter& startWorker) {
    std::vector<float> image(static_cast<std::size_t>(noiseWidth) * noiseHeight * 4);
    if (threadCount == 0) {
        threadCount = std::max(1u, std::thread::hardware_concurrency());
    }
    threadCount = std::min<unsigned>(threadCount, noiseHeight);
    // Rounded up so that no row is left over: 5 rows on 4 threads give 2 each, hence bands 0-2,
    // 2-4, 4-5 and an empty one, skipped below.
    const int rowsPerThread =
        (noiseHeight + static_cast<int>(threadCount) - 1) / static_cast<int>(threadCount);
    const auto band = [&](unsigned t) {
        const int begin = std::min(noiseHeight, static_cast<int>(t) * rowsPerThread);
        return std::make_pair(begin, std::min(noiseHeight, begin + rowsPerThread));
    };
    std::vector<std::thread> workers;
    // The calling thread takes the first band, and any band no thread could be had for.
    std::vector<unsigned> ownBands{0};
    for (unsigned t = 1; t < threadCount; ++t) {
        const auto [begin, end] = band(t);
        if (begin >= end) {
            continue;
        }
        try {
            workers.push_back(startWorker([&image, begin = begin, end = end, steps] {
                generateRows(image.data(), begin, end, steps);
            }));
        } catch (const std::system_error&) {
            ownBands.push_back(t);
        }
    }
    // Run after the workers have started, so that the calling thread works alongside them.
    for (const unsigned t : ownBands) {
        const auto [begin, end] = band(t);
        generateRows(image.data(), begin, end, steps);
    }
    // Workers write into the local image by reference, so all must finish before it is returned.
    for (auto& worker : workers) {
        worker.join();
    }
    return image;
}

// GL copies the pixels, so the image may be freed afterwards. The texture stays bound, and the
// caller owns it.
GLuint uploadNoiseTexture(const std::vector<float>& image) {
    GLuint noiseTex = 0;
    glGenTextures(1, &noiseTex);
    glBindTexture(GL_TEXTURE_2D, noiseTex);
    glTexStorage2D(GL_TEXTURE_2D, 1, noiseTextureFormat(), noiseWidth, noiseHeight);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, noiseWidth, noiseHeight, GL_RGBA, GL_FLOAT, image.data());
    // One immutable level keeps the texture complete under a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, noiseMinFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    labelGlObject(GL_TEXTURE, noiseTex, "sun noise");
    return noiseTex;
}

GLuint createNoiseTexture(const ShaderProgram& SunShader) {
    GLuint noiseTex = 0;
    {
        // The inner scope frees the CPU copy as soon as it is uploaded.
        const std::vector<float> image = generateNoiseImage(drawNoiseStepFactors());
        noiseTex = uploadNoiseTexture(image);
    }
    SunShader.activate();
    SunShader.setUniformSampler("map0", 0);
    SunShader.setUniformVec3("noiseScale", glm::vec3(100.0f, 100.0f, 100.0f));
    SunShader.setUniformBool("textureUsed", true);
    return noiseTex;
}
