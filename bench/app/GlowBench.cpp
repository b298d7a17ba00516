// The glow's shape, a correctness figure rather than a time: the 25 passes' response
// to one bright texel, its width each way and its largest difference from the
// nine-tap reference's.
#include "BenchRig.h"
#include "BlurKernels.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GlowShape(benchmark::State& state) {
    GlowShape shape;
    for (auto _ : state) {
        shape = measureGlowShape(benchViewer->targets, benchViewer->rect, benchViewer->blurShader,
                                 referenceBlur());
    }
    state.counters["sigma_x_project"] = shape.ours.sigmaX;
    state.counters["sigma_y_project"] = shape.ours.sigmaY;
    state.counters["sigma_x_reference"] = shape.reference.sigmaX;
    state.counters["sigma_y_reference"] = shape.reference.sigmaY;
    state.counters["width_ratio_x"] = shape.ours.sigmaX / shape.reference.sigmaX;
    state.counters["width_ratio_y"] = shape.ours.sigmaY / shape.reference.sigmaY;
    state.counters["max_diff_of_peak"] = shape.largestDifferenceOfPeak;
}
BENCHMARK(BM_GlowShape)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runFrameBenchmarks(argc, argv);
}
