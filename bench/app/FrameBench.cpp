// The frame and its parts on the software rasteriser: the whole frame in four
// views and where its time goes, each against 25 full-screen copy passes run in
// the same process; the blur kernel against a nine-tap reference; start-up to the
// first swapped frame.
#include "BenchRig.h"
#include "BlurKernels.h"
#include "HiddenWindow.h"
#include "Input.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/constants.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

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
    FrameContext context = viewerFrame();
    for (int i = 0; i < 2; ++i) {
        stepFrame(context);
    }
    glFinish();
}

// What the sun's rectangle and disc cover in this view.
void countSunPixels(benchmark::State& state) {
    const PixelRect rect = sphereScreenRect(glm::vec3(0.0f), benchViewer->sun.radius(), camera.viewMatrix(),
                                            benchViewer->state.projection, benchViewer->targets.width,
                                            benchViewer->targets.height);
    state.counters["sun_rect_px"] = static_cast<double>(rect.width) * rect.height;
    const double discRadius = 0.5 * rect.height; // of a disc whole on the screen
    state.counters["sun_disc_px"] = glm::pi<double>() * discRadius * discRadius;
}

// The frame as the loop draws it, each one right after the copy floor.
void BM_Frame(benchmark::State& state, const BenchView& view) {
    placeCamera(view);
    FrameContext context = viewerFrame();
    double copy = 0.0;
    double ratio = 0.0;
    for (auto _ : state) {
        const AgainstFloor timed = timeAgainstFloor([&] { stepFrame(context); });
        state.SetIterationTime(timed.workMs / 1000.0);
        copy += timed.floorMs;
        ratio += timed.ratio();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / frames;
    state.counters["ratio_to_copy"] = ratio / frames;
    countSunPixels(state);
}

// Each stage of a frame as a share of the copy floor timed just before the frame,
// summed over the frames.
struct StageTimes {
    double floor = 0.0;
    std::chrono::steady_clock::time_point mark;
    std::array<double, static_cast<std::size_t>(FrameStage::finished) + 1> shares{};

    double& operator[](FrameStage stage) { return shares[static_cast<std::size_t>(stage)]; }
};

// Finishes the GPU work of the stage just taken, so that each stage is timed alone.
void timeStage(FrameStage stage, void* context) {
    StageTimes& times = *static_cast<StageTimes*>(context);
    glFinish();
    times[stage] += millisecondsSince(times.mark) / times.floor;
}

// The same frame, each of its stages timed apart.
void BM_FrameParts(benchmark::State& state, const BenchView& view) {
    placeCamera(view);
    StageTimes times;
    FrameContext context = viewerFrame();
    context.hook = FrameHook{timeStage, &times};
    double copy = 0.0;
    for (auto _ : state) {
        times.floor = timeCopyFloor();
        copy += times.floor;
        times.mark = std::chrono::steady_clock::now();
        stepFrame(context);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / frames;
    state.counters["scene"] = times[FrameStage::scene] / frames;
    state.counters["blur"] = times[FrameStage::blur] / frames;
    state.counters["composite"] = times[FrameStage::composite] / frames;
    state.counters["ui_swap"] = times[FrameStage::finished] / frames;
}

struct PictureSize {
    int width, height;
};

// The window's picture at the sizes people's screens give it: the plain window, the
// window at a content scale of 2, a 4K screen, and the browser page's 600 x 425.
constexpr PictureSize pictureSizes[] = {{1200, 850}, {2400, 1700}, {3840, 2160}, {600, 425}};

// Resizes the hidden window and lets the viewer follow, as the resize callback does.
void resizeBenchWindow(const PictureSize& size) {
    glfwSetWindowSize(benchWindow, size.width, size.height);
    PictureSize now{0, 0};
    for (int poll = 0; poll < 1000; ++poll) {
        glfwGetFramebufferSize(benchWindow, &now.width, &now.height);
        if (now.width == size.width && now.height == size.height) {
            break;
        }
        glfwWaitEventsTimeout(0.01);
    }
    if (now.width != size.width || now.height != size.height) {
        std::cerr << "The bench's window stayed " << now.width << " x " << now.height << " for " << size.width
                  << " x " << size.height << "\n";
        std::exit(1);
    }
    onFramebufferResize(benchWindow, size.width, size.height);
}

// The start view's frame at each size in turn, every round: its time against the
// 1200 x 850 frame of the same round, and against its own size's copy floor.
void BM_FrameAtSizes(benchmark::State& state) {
    PictureSize before{0, 0};
    glfwGetFramebufferSize(benchWindow, &before.width, &before.height);
    constexpr std::size_t sizes = std::size(pictureSizes);
    std::array<double, sizes> toFloor{};
    std::array<double, sizes> toPlain{};
    std::array<double, sizes> frameMs{};
    for (auto _ : state) {
        std::array<AgainstFloor, sizes> timed;
        for (std::size_t i = 0; i < sizes; ++i) {
            resizeBenchWindow(pictureSizes[i]);
            placeCamera(benchViews[0]);
            FrameContext context = viewerFrame();
            timed[i] = timeAgainstFloor([&] { stepFrame(context); });
        }
        for (std::size_t i = 0; i < sizes; ++i) {
            toFloor[i] += timed[i].ratio();
            toPlain[i] += timed[i].workMs / timed[0].workMs;
            frameMs[i] += timed[i].workMs;
        }
        double workMs = 0.0;
        for (const AgainstFloor& size : timed) {
            workMs += size.workMs;
        }
        state.SetIterationTime(workMs / 1000.0);
    }
    const double rounds = static_cast<double>(state.iterations());
    for (std::size_t i = 0; i < sizes; ++i) {
        const std::string size =
            std::to_string(pictureSizes[i].width) + "x" + std::to_string(pictureSizes[i].height);
        state.counters["to_copy_" + size] = toFloor[i] / rounds;
        state.counters["to_1200x850_" + size] = toPlain[i] / rounds;
        state.counters["ms_" + size] = frameMs[i] / rounds;
    }
    resizeBenchWindow({before.width, before.height});
    placeCamera(benchViews[0]);
}
BENCHMARK(BM_FrameAtSizes)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
        const AgainstFloor timed = timeAgainstFloor([&] {
            blurBrightTarget(benchViewer->targets, benchViewer->rect, program,
                             wholeFramebuffer(benchViewer->targets.width, benchViewer->targets.height));
        });
        state.SetIterationTime(timed.workMs / 1000.0);
        ratio += timed.ratio();
    }
    state.counters["ratio_to_copy"] = ratio / static_cast<double>(state.iterations());
}

void BM_BlurProject(benchmark::State& state) {
    runBlur(state, benchViewer->blurShader);
}
void BM_BlurReference(benchmark::State& state) {
    runBlur(state, referenceBlur());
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

void BM_StartupToFirstFrame(benchmark::State& state) {
    GLFWwindow* shared = glfwGetCurrentContext();
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        GLFWwindow* fresh = createHiddenWindow(4, 6, GlProfile::core, windowWidth, windowHeight);
        Viewer fresher = createViewer(camera);
        // Its first frame, UI aside: the UI's backends belong to the shared window.
        FrameContext first(fresh, fresher, camera);
        first.parts.ui = false;
        first.parts.input = false;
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

void registerViews() {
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
}

} // namespace

int main(int argc, char** argv) {
    return runFrameBenchmarks(argc, argv, registerViews);
}
