// Noise image generation: the threaded generator against one thread.
#include "NoiseTexture.h"

#include <benchmark/benchmark.h>

namespace {

// The factors the unseeded C library gives on the first run.
constexpr NoiseStepFactors steps{103 * 0.03f, 198 * 0.05f};

void BM_NoiseImage(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto image = generateNoiseImage(steps, threads);
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["texels"] = benchmark::Counter(static_cast<double>(noiseWidth) * noiseHeight,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoiseImage)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads(0=all)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
