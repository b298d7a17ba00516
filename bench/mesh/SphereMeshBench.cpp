// Cost of generating a sphere, per vertex, in both modes; equal figures across sizes mean
// generation scales linearly.
#include "SphereMesh.h"

#include <benchmark/benchmark.h>

namespace {

void generate(benchmark::State& state) {
    const int sectors = static_cast<int>(state.range(0));
    const int stacks = static_cast<int>(state.range(1));
    const bool smooth = state.range(2) != 0;
    SphereMesh mesh(1.0f, sectors, stacks, smooth, 3);
    for (auto _ : state) {
        mesh.configure(1.0f, sectors, stacks, smooth, 3);
        benchmark::DoNotOptimize(mesh.interleavedData());
        benchmark::ClobberMemory();
    }
    state.SetLabel(smooth ? "smooth" : "flat");
    state.counters["vertices"] = mesh.vertexCount();
    // Iteration-invariant rate, inverted: seconds per vertex.
    state.counters["time_per_vertex"] = benchmark::Counter(
        mesh.vertexCount(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(generate)
    ->ArgNames({"sectors", "stacks", "smooth"})
    ->ArgsProduct({{72}, {36}, {1, 0}})
    ->Args({500, 250, 1})
    ->Args({500, 250, 0})
    ->Args({2000, 1000, 1})
    ->Args({2000, 1000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
