#!/usr/bin/env bash
# Starts the viewer many times in a row the way the soak starts it, to catch a crash
# that comes once in many starts: an Xvfb of its own, the window shrunk to 320 x 240
# as soon as it shows, random keys, mouse motion, wheel steps and resizes (1 x 1 and
# 3000 x 2000 among them) for some frames, then Escape. A start that ends in
# anything but status 0 keeps its evidence in OUT/DRIVER-BUILD/start-N/: the
# console, the stack the preload prints, the frame it died in and, for a plain
# build, the core file with gdb's backtrace of every thread.
# Prints the count of crashes over the starts.
#   crash-hunt.sh [--driver llvmpipe|zink] [--build default|asan] [--starts N]
#                 [--frames N] [--out DIR]
# Beside a load: tools/under-load.sh -- tools/crash-hunt.sh ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
driver=llvmpipe
preset=default
starts=100
frames=40
out=$root/build/crash-hunt
usage="usage: crash-hunt.sh [--driver llvmpipe|zink] [--build default|asan] [--starts N] [--frames N] [--out DIR]"
while (($# > 0)); do
    case "$1" in
    --driver) driver=${2:?$usage}; shift 2 ;;
    --build) preset=${2:?$usage}; shift 2 ;;
    --starts) starts=${2:?$usage}; shift 2 ;;
    --frames) frames=${2:?$usage}; shift 2 ;;
    --out) out=${2:?$usage}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
[[ $driver =~ ^(llvmpipe|zink)$ && $preset =~ ^(default|asan)$ && $starts =~ ^[0-9]+$ && $frames =~ ^[0-9]+$ ]] ||
    { echo "$usage" >&2; exit 2; }

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/lib/common.sh"
need cmake nproc Xvfb setsid xdotool glxinfo
provide gdb
build=$root/build/$preset
cd "$root"
cmake --preset "$preset" > /dev/null
cmake --build "$build" -j "$(nproc)" --target telluvane swap_counter
viewer=$build/app/telluvane
preload=$build/tests/harness/libswap_counter.so

start_private_xvfb
if ! mesa_gives "$driver"; then
    echo "Mesa does not give $driver with a 4.6 core profile here; glxinfo -B says:" >&2
    echo "$glx_info" >&2
    exit 1
fi
echo "Renderer: $glx_renderer"
declare -n driver_settings=${driver}_settings
# The sanitizer's own report is the evidence there; its core files would be the size
# of its shadow memory. Its runtime accepts the preloaded counter ahead of it.
asan_options=detect_leaks=0:abort_on_error=0:disable_coredump=1:verify_asan_link_order=0
ubsan_options=print_stacktrace=1:halt_on_error=1

runs=$out/$driver-$preset
rm -rf "$runs"
mkdir -p "$runs"
crashes=0
failures=0
started=$SECONDS

# Until the first swap the counter's file is empty: no frames yet.
frames_swapped() { awk '{ n = $1 } END { print n + 0 }' "$dir/frames" 2> /dev/null || echo 0; }
progressed() { file_grew "$dir/frames" "$dir/stdout" "$dir/stderr"; }
new_frame() { (($(frames_swapped) > seen)); }

# One random input a person or a window manager might give, then a new frame.
random_input() {
    local keys=(w a s d) key sizes
    case $((RANDOM % 5)) in
    0)
        key=${keys[RANDOM % 4]}
        xdotool keydown "$key"
        seen=$(frames_swapped)
        wait_pid=$pid wait_progress=progressed wait_for new_frame || true
        xdotool keyup "$key"
        ;;
    1 | 2) xdotool mousemove_relative -- $((RANDOM % 41 - 20)) $((RANDOM % 41 - 20)) ;;
    3) xdotool click $((4 + RANDOM % 2)) ;;
    4)
        # Without --sync: the frame may start while the server still changes the size.
        sizes=("1 1" "3000 2000" "320 240" "$((1 + RANDOM % 1600)) $((1 + RANDOM % 1200))")
        xdotool windowsize "$window" ${sizes[RANDOM % 4]}
        ;;
    esac
    seen=$(frames_swapped)
    wait_pid=$pid wait_progress=progressed wait_for new_frame
}

# Ends the start: status 0 passes; the rest keeps its evidence.
judge() {
    local status=$1 reached
    reached=$(frames_swapped)
    if ((status == 0)); then
        rm -rf "$dir"
        return
    fi
    if ((status > 128)) || grep -q 'Sanitizer' "$dir/stderr"; then
        crashes=$((crashes + 1))
        echo "Start $n: CRASH, status $status after $reached frames ($dir)"
    else
        failures=$((failures + 1))
        echo "Start $n: status $status after $reached frames ($dir)"
    fi
    echo "$reached" > "$dir/died-in-frame"
    local core
    core=$(find "$dir" -maxdepth 1 -name 'core*' | head -n 1)
    if [[ -n $core ]]; then
        gdb -batch -ex 'thread apply all bt' "$viewer" "$core" > "$dir/gdb-backtrace.txt" 2>&1 || true
    fi
    tail -n 30 "$dir/stderr" | sed 's/^/    /'
}

for ((n = 1; n <= starts; ++n)); do
    dir=$runs/start-$n
    mkdir -p "$dir"
    (
        cd "$dir"
        ulimit -c unlimited
        exec env "${driver_settings[@]}" LD_PRELOAD="$preload" TELLUVANE_SWAP_COUNT_FILE="$dir/frames" \
            ASAN_OPTIONS=$asan_options UBSAN_OPTIONS=$ubsan_options "$viewer"
    ) > "$dir/stdout" 2> "$dir/stderr" < /dev/null &
    pid=$!
    status=0
    wait_for_window "$pid" '^Telluvane$' progressed || status=$?
    if ((status == 0)); then
        # As the soak does: the resize comes while the first frames are drawn.
        xdotool windowsize --sync "$window" 320 240 windowfocus --sync "$window" || true
        target=$(($(frames_swapped) + frames))
        while (($(frames_swapped) < target)) && kill -0 "$pid" 2> /dev/null; do
            random_input || break
        done
        xdotool keydown Escape || true
        wait_pid='' wait_progress=progressed wait_for gone "$pid" || {
            echo "Start $n: the viewer neither drew nor closed for $stall_seconds s; stopping it" >&2
            kill -ABRT "$pid" 2> /dev/null || true
        }
        xdotool keyup Escape || true
    elif ((status == 1)); then
        echo "Start $n: no window and no progress for $stall_seconds s; stopping the viewer" >&2
        kill -ABRT "$pid" 2> /dev/null || true
    fi
    status=0
    wait "$pid" || status=$?
    judge "$status"
done

echo "$driver, $preset build: $crashes crashes, $failures other failures in $starts starts" \
    "($(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s; $frames frames of input each)"
((crashes == 0 && failures == 0))
