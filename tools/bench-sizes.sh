#!/usr/bin/env bash
# The start view's frame at the sizes people's screens give the window: 1200 x 850,
# 2400 x 1700 (the window at a content scale of 2), 3840 x 2160 (a 4K screen) and
# 600 x 425 (the browser page's), each round all four in turn in one process
# (frame_bench's BM_FrameAtSizes), and
# prints each as a ratio to the 1200 x 850 frame of the same round and to the copy
# floor at its own size (25 full-screen copies between targets of the picture's
# size). Other frame_bench builds given as arguments (a build from before a change)
# run in turn with this tree's, under the same Xvfb.
#   tools/bench-sizes.sh [--rounds N] [FRAME_BENCH...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default
rounds=2
if [[ ${1:-} == --rounds ]]; then
    rounds=${2:?--rounds N}
    shift 2
fi

source "$root/scripts/lib/common.sh"
build_benchmarks frame_bench

start_private_xvfb

out=$build/bench-results
mkdir -p "$out"
benches=("$build/bench/app/frame_bench" "$@")
for round in $(seq "$rounds"); do
    for i in "${!benches[@]}"; do
        echo "Round $round: ${benches[$i]}"
        "${benches[$i]}" --benchmark_filter='^BM_FrameAtSizes' \
            --benchmark_out="$out/sizes-$i-$round.json" --benchmark_out_format=json > /dev/null
    done
done

python3 - "$out" "$rounds" "${benches[@]}" <<'PY'
import json, sys
out, rounds, benches = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
sizes = ["1200x850", "2400x1700", "3840x2160", "600x425"]
print()
print("Start view, the median of 9 rounds of the four sizes, averaged over the runs:")
print()
print("| Build | Size | Frame | Frame ÷ 1200 × 850 frame | Frame ÷ copy at its size |")
print("|---|---|---|---|---|")
for i, bench in enumerate(benches):
    rows = [b for r in range(1, rounds + 1)
            for b in json.load(open(f"{out}/sizes-{i}-{r}.json"))["benchmarks"] if b["name"].endswith("_median")]
    for size in sizes:
        mean = lambda key: sum(b[f"{key}_{size}"] for b in rows) / len(rows)
        print(f"| {bench} | {size.replace('x', ' × ')} | {mean('ms'):.0f} ms | {mean('to_1200x850'):.2f} "
              f"| {mean('to_copy'):.2f} |")
PY
