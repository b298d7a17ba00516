#!/usr/bin/env bash
# Builds and starts the viewer. Without a display it runs under Xvfb instead,
# flies back a little so the planet is in view, saves a screenshot and closes the
# viewer with Escape.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default

"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset default -DTELLUVANE_TESTS=OFF -DTELLUVANE_BENCH=OFF > /dev/null
cmake --build "$build" --target telluvane -j "$(nproc)"

# The viewer reads its shader files from the working directory.
cd "$build/app"
if [[ -n ${DISPLAY:-} ]]; then
    exec ./telluvane
fi

source "$root/scripts/private-xvfb.sh"
start_private_xvfb

log=$build/telluvane-console.txt
screenshot=$build/telluvane-screenshot.png
./telluvane > "$log" 2>&1 &
viewer=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Telluvane$' | head -n 1 || true)
if [[ -z $window ]]; then
    wait "$viewer" && status=0 || status=$?
    cat "$log"
    echo "The viewer did not open its window (exit status $status)."
    exit 1
fi
sleep 3
xdotool mousemove --sync 600 425
# The viewer polls the keyboard once a frame, and a software-rendered frame can
# take a second: hold keys down long enough for a poll to see them.
xdotool keydown s
sleep 1.5
xdotool keyup s
sleep 3
import -window "$window" "$screenshot"
xdotool keydown Escape
for _ in $(seq 300); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
done
xdotool keyup Escape
wait "$viewer" && status=0 || status=$?

cat "$log"
echo "Viewer exit status: $status"
echo "Screenshot: $screenshot"
exit "$status"
