#!/usr/bin/env bash
# Starts a built viewer in its own directory, where its shader files are.
#   start-viewer.sh VIEWER [OUTPUT_DIR]
# With a display, the viewer runs there until it is closed; on a desktop whose only
# OpenGL is Mesa's without a 4.6 core profile it is started once more with Mesa's
# override. Without a display it runs under an Xvfb of its own: it flies back a
# little so the planet is in view, saves a screenshot in OUTPUT_DIR (by default the
# viewer directory's parent), closes with Escape and prints its console. Every wait
# is bounded; a viewer that does not show its window or does not close is killed.
set -euo pipefail
viewer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
output=${2:-$(dirname "$(dirname "$viewer")")}
window_timeout=${TELLUVANE_WINDOW_TIMEOUT:-60}
override=(MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460)
requirements="See Requirements in README.md: the viewer needs an OpenGL 4.6 core profile."
cd "$(dirname "$viewer")"

mesa_renderer() {
    command -v glxinfo > /dev/null && glxinfo -B 2> /dev/null | grep -q '^OpenGL version string:.*Mesa'
}

if [[ -n ${DISPLAY:-} ]]; then
    status=0
    "$viewer" || status=$?
    # 255 is the viewer's -1: no window with a 4.6 core context could be created.
    if ((status == 255)) && [[ -z ${MESA_GL_VERSION_OVERRIDE:-} ]] && mesa_renderer; then
        echo "Mesa offers no OpenGL 4.6 core profile on this display; starting again with ${override[*]}."
        status=0
        env "${override[@]}" "$viewer" || status=$?
    fi
    if ((status != 0)); then
        echo "The viewer exited with status $status. $requirements"
    fi
    exit "$status"
fi

source "$(dirname "${BASH_SOURCE[0]}")/private-xvfb.sh"
log=$output/telluvane-console.txt
screenshot=$output/telluvane-screenshot.png
mkdir -p "$output"
pid=
stop_viewer() {
    if [[ -n $pid ]] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null || true
        sleep 1
        kill -KILL "$pid" 2> /dev/null || true
    fi
}
start_private_xvfb
trap 'stop_viewer; stop_private_xvfb' EXIT

# Says what went wrong, with the viewer's console so far, and ends the script.
fail() {
    stop_viewer
    cat "$log"
    echo "$1"
    exit 1
}

"$viewer" > "$log" 2>&1 &
pid=$!

window=
for ((tenths = 0; tenths < window_timeout * 10; ++tenths)); do
    if ! kill -0 "$pid" 2> /dev/null; then
        wait "$pid" && status=0 || status=$?
        pid=
        fail "The viewer exited with status $status before its window appeared. $requirements"
    fi
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Telluvane$' 2> /dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || fail "The viewer's window did not appear within $window_timeout s; the viewer was stopped."

# Software-rendered frames take about a second: let a few go by, and hold keys down
# long enough for the once-a-frame keyboard poll to see them.
sleep 3
timeout 20 xdotool mousemove --sync 600 425 || fail "Could not move the pointer into the window."
timeout 10 xdotool keydown s && sleep 1.5 && timeout 10 xdotool keyup s || fail "Could not press S."
sleep 3
timeout 60 import -window "$window" "$screenshot" || fail "Could not take the screenshot."

timeout 10 xdotool keydown Escape || fail "Could not press Escape."
for _ in $(seq 300); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
timeout 10 xdotool keyup Escape || fail "Could not release Escape."
kill -0 "$pid" 2> /dev/null && fail "The viewer did not close within 30 s of Escape; it was stopped."
wait "$pid" && status=0 || status=$?
pid=

cat "$log"
echo "Viewer exit status: $status"
echo "Screenshot: $screenshot"
exit "$status"
