#!/usr/bin/env bash
# The browser version's frame time beside the desktop viewer's, at the same 600 × 425
# and the same start view, in one run: the desktop viewer on llvmpipe under an Xvfb of
# its own (its window sized to 600 × 425 with xdotool, its swaps counted by the tests'
# swap counter), then the web build in headless Chromium on SwiftShader
# (tools/web-frame-time.mjs). Prints both and their ratio. Needs the plain build with
# its tests (build/default) and the web build with its tests' npm packages
# (TELLUVANE_TEST_LEGS=web ./scripts/run-tests.sh makes both of the latter).
#   tools/web-vs-desktop.sh [FRAMES]    frames timed on each (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-30}
source "$root/scripts/lib/common.sh"
need node xdotool Xvfb setsid
viewer=$root/build/default/app/telluvane
counter=$root/build/default/tests/harness/libswap_counter.so
web=$root/build/web/build
for file in "$viewer" "$counter" "$web/telluvane/telluvane.wasm" "$root/build/web-tests/node/node_modules"; do
    if [[ ! -e $file ]]; then
        echo "Missing $file: build the plain tests and the web leg first" >&2
        exit 1
    fi
done

start_private_xvfb
work=$(mktemp -d)
count_file=$work/swaps
(cd "$root/build/default/app" && LD_PRELOAD=$counter TELLUVANE_SWAP_COUNT_FILE=$count_file \
    exec "$viewer" > "$work/console.txt" 2>&1) &
pid=$!
# The counter's file: frames swapped, then heap bytes in use and the swap interval asked for.
swaps() {
    local frames=0 rest
    read -r frames rest 2> /dev/null < "$count_file" || true
    echo "${frames:-0}"
}
reached() { (($(swaps) >= $1)); }
wait_for_window "$pid" Telluvane || {
    echo "The desktop viewer showed no window:" >&2
    cat "$work/console.txt" >&2
    exit 1
}
xdotool windowsize --sync "$window" 600 425
# A new frame is the progress the waits look for.
seen=0
progress() {
    local now
    now=$(swaps)
    [[ $now != "$seen" ]] && seen=$now
}
# A few frames at the new size before the clock starts.
wait_pid=$pid wait_progress=progress wait_for reached $(($(swaps) + 5))
first=$(swaps)
started=$(date +%s%N)
wait_pid=$pid wait_progress=progress wait_for reached $((first + frames))
ended=$(date +%s%N)
last=$(swaps)
stop_process "$pid" "the desktop viewer"
desktop=$(python3 -c "print(f'{($ended - $started) / 1e6 / ($last - $first):.1f}')")
echo "Desktop (llvmpipe, 600 × 425): $desktop ms a frame over $((last - first)) frames"

result=$(TELLUVANE_WEB_NODE_DIR=$root/build/web-tests/node node "$root/tools/web-frame-time.mjs" "$web/telluvane" "$frames")
echo "$result"
browser=$(sed -n 's/.* \([0-9.]*\) ms a frame.*/\1/p' <<< "$result" | head -n 1)
python3 -c "print(f'Browser ÷ desktop: {$browser / $desktop:.2f}')"
