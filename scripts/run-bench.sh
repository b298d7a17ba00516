#!/usr/bin/env bash
# Builds the benchmarks and runs them once under Xvfb with the Mesa override, then
# prints the figures the README's Performance table shows, ratios included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default

"$root/scripts/install-deps.sh" --tests
cd "$root"
cmake --preset default -DTELLUVANE_BENCH=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target frame_bench noise_bench mesh_bench

source "$root/scripts/private-xvfb.sh"
start_private_xvfb

out=$build/bench-results
mkdir -p "$out"
"$build/bench/app/noise_bench" --benchmark_out="$out/noise.json" --benchmark_out_format=json
"$build/bench/app/frame_bench" --benchmark_out="$out/frame.json" --benchmark_out_format=json > /dev/null
"$build/bench/mesh/mesh_bench" --benchmark_out="$out/mesh.json" --benchmark_out_format=json

python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
rows = {}
for name in ("noise", "frame"):
    for b in json.load(open(f"{out}/{name}.json"))["benchmarks"]:
        rows[b["name"]] = b
def median(prefix):
    for name, b in rows.items():
        if name.startswith(prefix) and name.endswith("_median"):
            return b["real_time"]
    raise KeyError(prefix)
def single(prefix):
    return next(b for n, b in rows.items() if n.startswith(prefix))
frame = median("BM_Frame/")
project, reference, copy = median("BM_BlurProject"), median("BM_BlurReference"), median("BM_BlurCopy")
glow = single("BM_GlowShape")
alloc = single("BM_SteadyFrameAllocations")
startup = median("BM_StartupToFirstFrame")
one = single("BM_NoiseImage/threads(0=all):1")["real_time"]
all_ = single("BM_NoiseImage/threads(0=all):0")["real_time"]
print()
print("| Figure | Value |")
print("|---|---|")
print(f"| Whole frame at 1200 × 850 (median of 21) | {frame:.0f} ms |")
print(f"| 25 blur passes: project / nine-tap reference / copy | {project:.0f} / {reference:.0f} / {copy:.0f} ms |")
print(f"| Blur cost: project ÷ reference, project ÷ copy | {project/reference:.2f}, {project/copy:.2f} |")
print(f"| Glow width σx, σy: project / reference | {glow['sigma_x_project']:.2f}, {glow['sigma_y_project']:.2f} / {glow['sigma_x_reference']:.2f}, {glow['sigma_y_reference']:.2f} px |")
print(f"| Glow response: largest difference from the reference | {100*glow['max_diff_of_peak']:.1f} % of its peak |")
print(f"| Noise image: all cores / one thread | {all_:.0f} / {one:.0f} ms (ratio {all_/one:.2f}) |")
print(f"| Steady frame: heap allocations, GL objects created | {alloc['heap_allocations_per_frame']:.0f}, {alloc['gl_objects_created']:.0f} |")
print(f"| Start-up to the first swapped frame (median of 5) | {startup:.0f} ms |")
PY
