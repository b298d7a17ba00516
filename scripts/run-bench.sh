#!/usr/bin/env bash
# Builds the benchmarks and runs them once under Xvfb with the Mesa override, then
# prints the figures docs/performance.md shows, ratios included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default

source "$root/scripts/lib/common.sh"
build_benchmarks frame_bench glow_bench alloc_bench noise_bench mesh_bench

start_private_xvfb

out=$build/bench-results
mkdir -p "$out"
"$build/bench/app/noise_bench" --benchmark_out="$out/noise.json" --benchmark_out_format=json
for bench in frame glow alloc; do
    "$build/bench/app/${bench}_bench" --benchmark_out="$out/$bench.json" --benchmark_out_format=json > /dev/null
done
"$build/bench/mesh/mesh_bench" --benchmark_out="$out/mesh.json" --benchmark_out_format=json

python3 "$root/scripts/lib/bench-table.py" "$out"
