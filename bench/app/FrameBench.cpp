// The frame and its parts on the software rasteriser: the whole frame in four
// views and where its time goes, each against 25 full-screen copy passes run in
// the same process; the blur kernel against a nine-tap reference; the glow's shape;
// the frame's allocations; start-up to the first swapped frame.
#include "AllocationCounter.h"
#include "BlurKernels.h"
#include "FrameLoop.h"
#include "HiddenWindow.h"
#include "Input.h"
#include "Viewer.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/constants.hpp>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

GLFWwindow* window = nullptr;
Viewer* viewer = nullptr;

// The frame as the main loop runs it.
FrameLoop viewerFrame() {
    return FrameLoop(window, *viewer, camera);
}

// The frame without the UI, the keyboard and the swap, for the allocation figures.
FrameLoop sceneFrame() {
    FrameLoop loop = viewerFrame();
    loop.steps.ui = false;
    loop.steps.input = false;
    loop.steps.present = false;
    return loop;
}

struct BenchView {
    const char* name;
    glm::vec3 eye;
    float yaw;
};

// The sun is a sphere of radius 1 at the origin; yaw -90 looks at it from +z.
const BenchView benchViews[] = {
    {"start", {0.0f, 0.0f, 3.0f}, -90.0f},
    // Its disc then covers about 70,000 of the 1,020,000 pixels.
    {"flown_back", {0.0f, 0.0f, 6.95f}, -90.0f},
    {"sun_off_screen", {0.0f, 0.0f, 3.0f}, 90.0f},
    {"near_surface", {0.0f, 0.0f, 1.2f}, -90.0f},
};

void placeCamera(const BenchView& view) {
    camera = FlyCamera(view.eye, glm::vec3(0.0f, 1.0f, 0.0f), view.yaw, 0.0f);
    FrameLoop loop = viewerFrame();
    for (int i = 0; i < 2; ++i) {
        stepFrame(loop);
    }
    glFinish();
}

// What the sun's rectangle and disc cover in this view.
void countSunPixels(benchmark::State& state) {
    const PixelRect rect =
        sphereScreenRect(glm::vec3(0.0f), viewer->sun.radius(), camera.viewMatrix(), viewer->state.projection,
                         viewer->targets.width, viewer->targets.height);
    state.counters["sun_rect_px"] = static_cast<double>(rect.width) * rect.height;
    const double discRadius = 0.5 * rect.height; // of a disc whole on the screen
    state.counters["sun_disc_px"] = glm::pi<double>() * discRadius * discRadius;
}

double millisecondsSince(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

// 25 full-screen passes that each copy one texel: no pass can cost less.
void copyPasses(const ShaderProgram& copy) {
    const PingPong& pingpong = viewer->targets.pingpong;
    copy.activate();
    glBindVertexArray(viewer->rect.rectVAO);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    for (unsigned pass = 0; pass < blurPassCount; ++pass) {
        const int target = pass % 2 == 0 ? 1 : 0;
        glBindFramebuffer(GL_FRAMEBUFFER, pingpong.pingpongFBO[target]);
        glBindTexture(GL_TEXTURE_2D,
                      pass == 0 ? viewer->targets.scene.bloomTexture : pingpong.pingpongBuffer[1 - target]);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
}

const ShaderProgram& copyProgram() {
    static const ShaderProgram copy = buildBlurVariant(copyBlurSource);
    return copy;
}

double timeCopyFloor() {
    glFinish();
    auto mark = std::chrono::steady_clock::now();
    copyPasses(copyProgram());
    glFinish();
    return millisecondsSince(mark);
}

// The frame as the loop draws it, each one right after the copy floor: the two
// share whatever else the machine is doing at the time, so their ratio holds
// while absolute times drift.
void BM_Frame(benchmark::State& state, const BenchView& view) {
    placeCamera(view);
    FrameLoop loop = viewerFrame();
    double copy = 0.0;
    double ratio = 0.0;
    for (auto _ : state) {
        const double floor = timeCopyFloor();
        auto mark = std::chrono::steady_clock::now();
        stepFrame(loop);
        glFinish();
        const double frame = millisecondsSince(mark);
        state.SetIterationTime(frame / 1000.0);
        copy += floor;
        ratio += frame / floor;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / frames;
    state.counters["ratio_to_copy"] = ratio / frames;
    countSunPixels(state);
}

// Each part of a frame as a share of the copy floor timed just before the frame,
// summed over the frames, by the step that ends the part.
struct PartTimes {
    double floor = 0.0;
    std::chrono::steady_clock::time_point mark;
    std::array<double, static_cast<std::size_t>(FrameStep::finished) + 1> shares{};

    double& operator[](FrameStep step) { return shares[static_cast<std::size_t>(step)]; }
};

// Finishes the GPU work of the step just taken, so that each step is timed alone.
void timeStep(FrameStep step, void* context) {
    PartTimes& times = *static_cast<PartTimes*>(context);
    glFinish();
    times[step] += millisecondsSince(times.mark) / times.floor;
}

// The same frame, each of its parts timed apart.
void BM_FrameParts(benchmark::State& state, const BenchView& view) {
    placeCamera(view);
    PartTimes times;
    FrameLoop loop = viewerFrame();
    loop.hook = FrameHook{timeStep, &times};
    double copy = 0.0;
    for (auto _ : state) {
        times.floor = timeCopyFloor();
        copy += times.floor;
        times.mark = std::chrono::steady_clock::now();
        stepFrame(loop);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / frames;
    state.counters["scene"] = times[FrameStep::scene] / frames;
    state.counters["blur"] = times[FrameStep::blur] / frames;
    state.counters["composite"] = times[FrameStep::composite] / frames;
    state.counters["ui_swap"] = times[FrameStep::finished] / frames;
}

void BM_CopyFloor(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(timeCopyFloor() / 1000.0);
    }
    state.counters["passes"] = blurPassCount;
}
BENCHMARK(BM_CopyFloor)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Full-screen passes, as for a sun that fills the screen, each run right after
// the copy floor.
void runBlur(benchmark::State& state, const ShaderProgram& program) {
    double ratio = 0.0;
    for (auto _ : state) {
        const double floor = timeCopyFloor();
        auto mark = std::chrono::steady_clock::now();
        blurBrightTarget(viewer->targets, viewer->rect, program,
                         wholeFramebuffer(viewer->targets.width, viewer->targets.height));
        glFinish();
        const double ms = millisecondsSince(mark);
        state.SetIterationTime(ms / 1000.0);
        ratio += ms / floor;
    }
    state.counters["ratio_to_copy"] = ratio / static_cast<double>(state.iterations());
}

void BM_BlurProject(benchmark::State& state) {
    runBlur(state, viewer->blurShader);
}
void BM_BlurReference(benchmark::State& state) {
    static const ShaderProgram reference = buildBlurVariant(referenceBlurSource);
    runBlur(state, reference);
}
BENCHMARK(BM_BlurProject)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurReference)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly()
    ->UseManualTime()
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
                                           wholeFramebuffer(viewer->targets.width, viewer->targets.height))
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
    ImGuiContext* const loopUi = ImGui::GetCurrentContext();
    ImGui::SetAllocatorFunctions(countingAlloc, countingFree);
    // Its own context, so that the loop's UI keeps its backends; creating one leaves
    // the current context as it was.
    ImGuiContext* const counted = ImGui::CreateContext();
    ImGui::SetCurrentContext(counted);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(windowWidth, windowHeight);
    io.Fonts->Build();
    auto uiFrame = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        drawControlPanel(viewer->state);
        ImGui::Render();
    };
    FrameLoop loop = sceneFrame();
    for (int i = 0; i < 5; ++i) {
        uiFrame();
        stepFrame(loop);
    }
    glFinish();
    const GLuint nameBefore = probeTextureName();
    const long allocationsBefore = heapAllocationCount();
    long frames = 0;
    for (auto _ : state) {
        uiFrame();
        stepFrame(loop);
        glFinish();
        ++frames;
    }
    const long allocations = heapAllocationCount() - allocationsBefore;
    // Names are handed out in order: any object made by the frames moves the probe on.
    const GLuint nameAfter = probeTextureName();
    state.counters["heap_allocations_per_frame"] = static_cast<double>(allocations) / frames;
    // The probe itself takes one name.
    state.counters["gl_objects_created"] = static_cast<double>(nameAfter - nameBefore) - 1.0;
    ImGui::DestroyContext(counted);
    ImGui::SetCurrentContext(loopUi);
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrame(benchmark::State& state) {
    GLFWwindow* shared = glfwGetCurrentContext();
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        GLFWwindow* fresh = createHiddenWindow(4, 6, true, windowWidth, windowHeight);
        Viewer fresher = createViewer(camera);
        // Its first frame, UI aside: the UI's backends belong to the shared window.
        FrameLoop first(fresh, fresher, camera);
        first.steps.ui = false;
        first.steps.input = false;
        stepFrame(first);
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
    window = createHiddenWindow(4, 6, true, windowWidth, windowHeight);
    if (window == nullptr) {
        std::cerr << "No GL 4.6 core context (is an X server with the Mesa override there?)\n";
        return 1;
    }
    // On a scaled desktop (Xft.dpi 192 under the bench's X server) the viewer's window
    // is scaled and its panel follows: so are the bench's.
    float xScale = 1.0f;
    float yScale = 1.0f;
    glfwGetWindowContentScale(window, &xScale, &yScale);
    onContentScaleChange(window, xScale, yScale);
    if (xScale != 1.0f || yScale != 1.0f) {
        glfwSetWindowSize(window, static_cast<int>(std::lround(windowWidth * xScale)),
                          static_cast<int>(std::lround(windowHeight * yScale)));
    }
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    std::cerr << "Frames of " << framebufferWidth << " x " << framebufferHeight << " pixels at a content scale of "
              << xScale << "\n";
    static Viewer built = createViewer(camera);
    viewer = &built;
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 460");
    for (const BenchView& view : benchViews) {
        benchmark::RegisterBenchmark((std::string("BM_Frame/") + view.name).c_str(), BM_Frame, view)
            ->Iterations(1)
            ->Repetitions(15)
            ->ReportAggregatesOnly()
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_FrameParts/") + view.name).c_str(), BM_FrameParts, view)
            ->Iterations(3)
            ->Repetitions(5)
            ->ReportAggregatesOnly()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    FrameLoop warmUp = sceneFrame();
    for (int i = 0; i < 5; ++i) {
        stepFrame(warmUp);
    }
    glFinish();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
