// The frame and its parts on the software rasteriser: the whole frame, the blur
// against a nine-tap reference and a plain copy, the glow's shape, the frame's
// allocations and start-up to the first swapped frame.
#include "AllocationCounter.h"
#include "BlurKernels.h"
#include "Input.h"
#include "TestDisplay.h"
#include "Viewer.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

GLFWwindow* window = nullptr;
Viewer* viewer = nullptr;

// The frame as the loop runs it, less the UI and the swap.
void renderFrame() {
    const FrameView frame = prepareScene(camera, viewer->SunShader, viewer->noiseTex);
    updateFrameTiming(viewer->SunShader);
    if (fitToFramebuffer(*viewer, camera, windowWidth, windowHeight)) {
        drawFrame(*viewer, frame, camera);
    }
    reportGlError();
}

void BM_Frame(benchmark::State& state) {
    for (auto _ : state) {
        renderFrame();
        glFinish();
    }
}
BENCHMARK(BM_Frame)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly()->UseRealTime()->Unit(
    benchmark::kMillisecond);

void runBlur(benchmark::State& state, const ShaderProgram& program) {
    for (auto _ : state) {
        blurBrightTarget(viewer->targets, viewer->rect, program,
                         wholeFramebuffer(viewer->targets.width, viewer->targets.height));
        glFinish();
    }
    state.counters["passes"] = blurPassCount;
}

void BM_BlurProject(benchmark::State& state) {
    runBlur(state, viewer->blurShader);
}
void BM_BlurReference(benchmark::State& state) {
    static const ShaderProgram reference = buildBlurVariant(referenceBlurSource);
    runBlur(state, reference);
}
void BM_BlurCopy(benchmark::State& state) {
    static const ShaderProgram copy = buildBlurVariant(copyBlurSource);
    runBlur(state, copy);
}
BENCHMARK(BM_BlurProject)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurReference)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurCopy)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The 25-pass response to one bright texel at the centre of the bright target.
std::vector<float> glowResponse(const ShaderProgram& program) {
    const int w = viewer->targets.width;
    const int h = viewer->targets.height;
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
    rgba[(static_cast<std::size_t>(h / 2) * w + w / 2) * 4] = 1.0f;
    glBindTexture(GL_TEXTURE_2D, viewer->targets.scene.bloomTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    const GLuint result = blurBrightTarget(viewer->targets, viewer->rect, program,
                                           wholeFramebuffer(viewer->targets.width, viewer->targets.height));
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
    const int w = viewer->targets.width;
    const int h = viewer->targets.height;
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
    static const ShaderProgram reference = buildBlurVariant(referenceBlurSource);
    std::vector<float> project;
    std::vector<float> nineTap;
    for (auto _ : state) {
        project = glowResponse(viewer->blurShader);
        nineTap = glowResponse(reference);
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

// ImGui's allocations go through this, so they count with ours.
void* countingAlloc(std::size_t size, void*) {
    countHeapAllocation();
    return std::malloc(size);
}
void countingFree(void* p, void*) {
    std::free(p);
}

GLuint probeTextureName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

void BM_SteadyFrameAllocations(benchmark::State& state) {
    ImGui::SetAllocatorFunctions(countingAlloc, countingFree);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(windowWidth, windowHeight);
    io.Fonts->Build();
    auto uiFrame = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        drawControlPanel(viewer->state);
        ImGui::Render();
    };
    for (int i = 0; i < 5; ++i) {
        uiFrame();
        renderFrame();
    }
    glFinish();
    const GLuint nameBefore = probeTextureName();
    const long allocationsBefore = heapAllocationCount();
    long frames = 0;
    for (auto _ : state) {
        uiFrame();
        renderFrame();
        glFinish();
        ++frames;
    }
    const long allocations = heapAllocationCount() - allocationsBefore;
    // Names are handed out in order: any object made by the frames moves the probe on.
    const GLuint nameAfter = probeTextureName();
    state.counters["heap_allocations_per_frame"] = static_cast<double>(allocations) / frames;
    // The probe itself takes one name.
    state.counters["gl_objects_created"] = static_cast<double>(nameAfter - nameBefore) - 1.0;
    ImGui::DestroyContext();
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrame(benchmark::State& state) {
    GLFWwindow* shared = glfwGetCurrentContext();
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        GLFWwindow* fresh = tvtest::createHiddenContext(4, 6, true, windowWidth, windowHeight);
        Viewer fresher = createViewer(camera);
        const FrameView frame = prepareScene(camera, fresher.SunShader, fresher.noiseTex);
        updateFrameTiming(fresher.SunShader);
        drawFrame(fresher, frame, camera);
        glfwSwapBuffers(fresh);
        glFinish();
        glfwDestroyWindow(fresh);
    }
    std::cout.rdbuf(console);
    glfwMakeContextCurrent(shared);
    gladLoadGL(glfwGetProcAddress);
}
BENCHMARK(BM_StartupToFirstFrame)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Runs in a fresh directory holding the shader files, as the viewer does.
void enterShaderDirectory() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("telluvane-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(TELLUVANE_SHADER_DIR)) {
        fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    fs::current_path(dir);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    enterShaderDirectory();
    window = tvtest::createHiddenContext(4, 6, true, windowWidth, windowHeight);
    if (window == nullptr) {
        std::cerr << "No GL 4.6 core context (is an X server with the Mesa override there?)\n";
        return 1;
    }
    static Viewer built = createViewer(camera);
    viewer = &built;
    for (int i = 0; i < 5; ++i) {
        renderFrame();
    }
    glFinish();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
