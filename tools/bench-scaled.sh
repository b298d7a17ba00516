#!/usr/bin/env bash
# The whole frame on a desktop scaled to 200 % beside a plain one: frame_bench's frame
# benchmarks under an Xvfb whose resources say Xft.dpi 192 (content scale 2: the
# window 2400 x 1700 pixels, the panel twice as large), then under a plain Xvfb, then
# both again, so that both share whatever else the machine is doing. Prints each
# view's frame as a share of the copy floor at its own size, and the frame times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default

source "$root/scripts/lib/common.sh"
bench_programs=(xrdb)
build_benchmarks frame_bench

servers=$(mktemp -d)
stop_servers() {
    "$root/tests/fixtures/xvfb-dpi.sh" stop "$servers/192"
    "$root/tests/fixtures/xvfb-dpi.sh" stop "$servers/96"
    rm -rf "$servers"
}
on_exit stop_servers
"$root/tests/fixtures/xvfb-dpi.sh" start "$servers/192" 192
"$root/tests/fixtures/xvfb-dpi.sh" start "$servers/96" 96

out=$build/bench-results
mkdir -p "$out"
for round in 1 2; do
    for dpi in 192 96; do
        echo "Round $round at Xft.dpi $dpi"
        env DISPLAY="$(cat "$servers/$dpi/display")" XDG_RUNTIME_DIR="$servers/$dpi/runtime" \
            "${llvmpipe_settings[@]}" "$build/bench/app/frame_bench" --benchmark_filter='^BM_Frame/' \
            --benchmark_out="$out/frame-dpi$dpi-$round.json" --benchmark_out_format=json > /dev/null
    done
done

python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
def figures(dpi):
    seen = {}
    for round in (1, 2):
        for b in json.load(open(f"{out}/frame-dpi{dpi}-{round}.json"))["benchmarks"]:
            if b["name"].endswith("_median"):
                view = b["name"].split("/")[1]
                seen.setdefault(view, []).append((b["ratio_to_copy"], b["real_time"], b["copy_ms"]))
    return {view: [sum(x) / len(x) for x in zip(*rows)] for view, rows in seen.items()}
scaled, plain = figures(192), figures(96)
print()
print("The median of 15 frames, averaged over two rounds; the copy floor is 25 full-screen passes at the frame's size:")
print()
print("| View | Frame ÷ copy, 2400 × 1700 | Frame ÷ copy, 1200 × 850 | Frame, 2400 × 1700 | Frame, 1200 × 850 |")
print("|---|---|---|---|---|")
for view in scaled:
    s, p = scaled[view], plain[view]
    print(f"| {view.replace('_', ' ')} | {s[0]:.2f} | {p[0]:.2f} | {s[1]:.0f} ms | {p[1]:.0f} ms |")
PY
