// The glow's shape, a correctness figure rather than a time: the 25 passes' response
// to one bright texel, its width each way and its largest difference from the
// nine-tap reference's.
#include "BenchRig.h"
#include "BlurKernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The 25-pass response to one bright texel at the centre of the bright target.
std::vector<float> glowResponse(const ShaderProgram& program) {
    const int w = benchViewer->targets.width;
    const int h = benchViewer->targets.height;
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
    rgba[(static_cast<std::size_t>(h / 2) * w + w / 2) * 4] = 1.0f;
    glBindTexture(GL_TEXTURE_2D, benchViewer->targets.scene.bloomTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    const GLuint result =
        blurBrightTarget(benchViewer->targets, benchViewer->rect, program,
                         wholeFramebuffer(benchViewer->targets.width, benchViewer->targets.height))
            .texture;
    glBindTexture(GL_TEXTURE_2D, result);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    std::vector<float> red(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < red.size(); ++i) {
        red[i] = rgba[i * 4];
    }
    return red;
}

struct Spread {
    double sigmaX;
    double sigmaY;
};

Spread spreadOf(const std::vector<float>& response) {
    const int w = benchViewer->targets.width;
    const int h = benchViewer->targets.height;
    double total = 0, mx = 0, my = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v = response[static_cast<std::size_t>(y) * w + x];
            total += v;
            mx += v * x;
            my += v * y;
        }
    }
    mx /= total;
    my /= total;
    double vx = 0, vy = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v = response[static_cast<std::size_t>(y) * w + x];
            vx += v * (x - mx) * (x - mx);
            vy += v * (y - my) * (y - my);
        }
    }
    return {std::sqrt(vx / total), std::sqrt(vy / total)};
}

void BM_GlowShape(benchmark::State& state) {
    std::vector<float> project;
    std::vector<float> nineTap;
    for (auto _ : state) {
        project = glowResponse(benchViewer->blurShader);
        nineTap = glowResponse(referenceBlur());
    }
    const Spread p = spreadOf(project);
    const Spread r = spreadOf(nineTap);
    const float peak = *std::max_element(nineTap.begin(), nineTap.end());
    float worst = 0.0f;
    for (std::size_t i = 0; i < project.size(); ++i) {
        worst = std::max(worst, std::abs(project[i] - nineTap[i]));
    }
    state.counters["sigma_x_project"] = p.sigmaX;
    state.counters["sigma_y_project"] = p.sigmaY;
    state.counters["sigma_x_reference"] = r.sigmaX;
    state.counters["sigma_y_reference"] = r.sigmaY;
    state.counters["width_ratio_x"] = p.sigmaX / r.sigmaX;
    state.counters["width_ratio_y"] = p.sigmaY / r.sigmaY;
    state.counters["max_diff_of_peak"] = worst / peak;
}
BENCHMARK(BM_GlowShape)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runFrameBenchmarks(argc, argv);
}
