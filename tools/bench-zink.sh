#!/usr/bin/env bash
# The whole frame on Zink (Mesa's OpenGL over the lavapipe Vulkan driver, Debian 13)
# beside llvmpipe, in one run under one Xvfb: frame_bench's frame benchmarks on
# llvmpipe, Zink, llvmpipe, Zink, so that both drivers share whatever else the machine
# is doing, then each view's frame time on each driver and their ratio. Each run first
# checks, with glxinfo, that Mesa picked the driver it was meant to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default

source "$root/scripts/lib/common.sh"
bench_programs=(glxinfo)
build_benchmarks frame_bench

start_private_xvfb

out=$build/bench-results
mkdir -p "$out"
run() {
    local driver=$1 round=$2
    local -n settings=${driver}_settings
    if ! mesa_gives "$driver"; then
        echo "Asked for $driver, Mesa gave: ${glx_renderer:-no renderer}" >&2
        exit 1
    fi
    echo "Round $round on $glx_renderer"
    env "${settings[@]}" "$build/bench/app/frame_bench" --benchmark_filter='^BM_Frame/' \
        --benchmark_out="$out/frame-$driver-$round.json" --benchmark_out_format=json > /dev/null
}
for round in 1 2; do
    run llvmpipe "$round"
    run zink "$round"
done

python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
def medians(driver):
    times = {}
    for round in (1, 2):
        for b in json.load(open(f"{out}/frame-{driver}-{round}.json"))["benchmarks"]:
            if b["name"].endswith("_median"):
                times.setdefault(b["name"].split("/")[1], []).append(b["real_time"])
    return {view: sum(t) / len(t) for view, t in times.items()}
llvmpipe, zink = medians("llvmpipe"), medians("zink")
print()
print("Frame time, the median of 15 frames, averaged over two rounds per driver:")
print()
print("| View | llvmpipe | Zink | Zink ÷ llvmpipe |")
print("|---|---|---|---|")
for view in llvmpipe:
    print(f"| {view.replace('_', ' ')} | {llvmpipe[view]:.0f} ms | {zink[view]:.0f} ms | {zink[view] / llvmpipe[view]:.2f} |")
PY
