// The steady frame's heap allocations and GL objects created. Its own program, so
// that the counting operator new runs under no timing.
#include "AllocationCounter.h"
#include "BenchRig.h"
#include "ControlPanel.h"
#include "Input.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>

namespace {

// The frame without the UI, the keyboard and the swap.
FrameContext sceneFrame() {
    FrameContext context = viewerFrame();
    context.parts.ui = false;
    context.parts.input = false;
    context.parts.present = false;
    return context;
}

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
        drawControlPanel(benchViewer->state);
        ImGui::Render();
    };
    FrameContext context = sceneFrame();
    for (int i = 0; i < 5; ++i) {
        uiFrame();
        stepFrame(context);
    }
    glFinish();
    const GLuint nameBefore = probeTextureName();
    const long allocationsBefore = heapAllocationCount();
    long frames = 0;
    for (auto _ : state) {
        uiFrame();
        stepFrame(context);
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

} // namespace

int main(int argc, char** argv) {
    return runFrameBenchmarks(argc, argv);
}
