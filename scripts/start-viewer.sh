#!/usr/bin/env bash
# Starts a built viewer in its own directory, where its shader files are.
#   start-viewer.sh VIEWER [OUTPUT_DIR]
# On a desktop (a Wayland or an X11 session: WAYLAND_DISPLAY or DISPLAY set), the
# viewer runs there until it is closed; when the desktop's only OpenGL is Mesa's
# without a 4.6 core profile it is started once more with Mesa's override. With
# neither, it runs under an Xvfb of its own: once it has drawn,
# it flies back a little so the planet is in view, saves a screenshot in OUTPUT_DIR
# (by default the viewer directory's parent), closes with Escape and prints its
# console. Every wait there is for the viewer's progress (a new picture in its
# window, new console output), and gives up after TELLUVANE_STALL_SECONDS (120) of
# none: a slow machine makes the run slower, a stuck viewer is stopped and the run
# fails saying why.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/common.sh"
viewer=$(cd "$(dirname "${1:?usage: start-viewer.sh VIEWER [OUTPUT_DIR]}")" && pwd)/$(basename "$1")
output=${2:-$(dirname "$(dirname "$viewer")")}
override=("${llvmpipe_settings[@]}")
requirements="See Requirements in README.md: the viewer needs an OpenGL 4.6 core profile."

# Whether the session's OpenGL is Mesa's, asked the way the viewer gets its context:
# through EGL on Wayland (GLFW 3.4 prefers Wayland when WAYLAND_DISPLAY is set; a
# GLFW without Wayland then uses the session's Xwayland, whose GL is the same
# Mesa), through GLX on X11. eglinfo prints one section per platform.
mesa_renderer() {
    local platforms
    if [[ -n ${WAYLAND_DISPLAY:-} ]] && command -v eglinfo > /dev/null; then
        # Its status tells of every platform, and some always fail (GBM without a GPU).
        platforms=$(eglinfo 2> /dev/null) || true
        awk '
            / platform:$/ { wayland = ($0 == "Wayland platform:") }
            wayland && /^OpenGL .*profile version:.*Mesa/ { found = 1 }
            END { exit !found }' <<< "$platforms" && return 0
    fi
    [[ -n ${DISPLAY:-} ]] && command -v glxinfo > /dev/null &&
        glxinfo -B 2> /dev/null | grep -q '^OpenGL version string:.*Mesa'
}

# The override is left alone when it already asks for 4.6 or more.
override_asks_46() {
    [[ ${MESA_GL_VERSION_OVERRIDE:-} =~ ^([0-9]+)\.([0-9]+) ]] &&
        ((BASH_REMATCH[1] > 4 || (BASH_REMATCH[1] == 4 && BASH_REMATCH[2] >= 6)))
}

if [[ -n ${WAYLAND_DISPLAY:-} || -n ${DISPLAY:-} ]]; then
    cd "$(dirname "$viewer")"
    status=0
    "$viewer" || status=$?
    # 255 is the viewer's -1: no window with a 4.6 core context could be created.
    if ((status == 255)) && ! override_asks_46 && mesa_renderer; then
        echo "Mesa offers no OpenGL 4.6 core profile on this display; starting again with ${override[*]}."
        status=0
        env "${override[@]}" "$viewer" || status=$?
    fi
    if ((status != 0)); then
        echo "The viewer exited with status $status. $requirements"
    fi
    exit "$status"
fi

need Xvfb setsid xdotool import identify timeout stat
output=$(mkdir -p "$output" && cd "$output" && pwd)
cd "$(dirname "$viewer")"
log=$output/telluvane-console.txt
screenshot=$output/telluvane-screenshot.png
pid=
stop_viewer() {
    if [[ -n $pid ]]; then
        stop_process "$pid" "The viewer"
    fi
}
start_private_xvfb
on_exit stop_viewer

# Says what went wrong, with the viewer's console so far, and ends the script.
fail() {
    stop_viewer
    cat "$log"
    echo "$1"
    exit 1
}

: > "$log"
# A GLFW with Wayland connects to the default socket (wayland-0) when WAYLAND_DISPLAY
# is unset, which a desktop logged in beside this one may own: an empty name keeps
# the viewer on the private Xvfb.
WAYLAND_DISPLAY= "$viewer" > "$log" 2>&1 &
pid=$!

# The viewer's progress, as poll sees it: a picture of the window that differs from
# the last one means at least one new frame was swapped (the sun spins and the
# planet moves every frame); new console output is progress too.
window=
picture=
frames=0
drawn=false
# import waits for a window that goes away while it reads it: bounded.
import_timeout=60

# Fails at once when the viewer has exited.
require_alive() {
    if ! kill -0 "$pid" 2> /dev/null; then
        local status=0
        wait "$pid" || status=$?
        pid=
        if [[ -z $window ]]; then
            fail "The viewer exited with status $status before its window appeared. $requirements"
        fi
        fail "The viewer exited with status $status before the screenshot was taken."
    fi
}

# poll: one look at the viewer; succeeds when it has made progress since the last.
poll() {
    local now moved=1
    file_grew "$log" && moved=0
    if [[ -z $window ]]; then
        window=$(window_of "$pid" '^Telluvane$')
        [[ -n $window ]] && moved=0
        return $moved
    fi
    # Pixel signature and spread: a window nothing was drawn into is one colour.
    now=$(timeout "$import_timeout" import -window "$window" -depth 8 miff:- 2> /dev/null |
        identify -format '%# %[standard-deviation]' - 2> /dev/null) || now=
    if [[ -n $now && $now != "$picture" ]]; then
        [[ -n $picture ]] && ((++frames))
        picture=$now
        moved=0
        [[ ${now#* } != 0 ]] && drawn=true
    fi
    return $moved
}
viewer_progressed() {
    require_alive
    poll
}

# viewer_wait WHAT CONDITION...: polls until CONDITION holds; fails, saying WHAT it
# was waiting for, after the stall time without progress.
viewer_wait() {
    local what=$1
    shift
    wait_progress=viewer_progressed wait_for "$@" || fail "$what"
}
window_shown() { [[ -n $window ]]; }
has_drawn() { $drawn; }
# frames_after N: true once N frames have been seen since frames_mark was set.
frames_after() { ((frames - frames_mark >= $1)); }
milliseconds() { echo $((${EPOCHREALTIME/./} / 1000)); }
held_for() { (($(milliseconds) - held_since >= $1)); }
stopped="the viewer was stopped."
stalled="no new frame and no console output for $stall_seconds s; $stopped"

viewer_wait "The viewer's window did not appear: no window and no console output for $stall_seconds s; $stopped" window_shown
viewer_wait "No frame was drawn: the viewer's window stayed empty for $stall_seconds s with no console output; $stopped" has_drawn
echo "The viewer has drawn its first frame; flying back a little."

# Let a few frames go by. Keys go to the window under the pointer (no window
# manager), and the viewer polls the keyboard once a frame: S stays down for at
# least a second and a half and at least two frames, which moves the eye back some
# three to four units at 2.5 units a second.
frames_mark=$frames
viewer_wait "The viewer stopped drawing before S was pressed: $stalled" frames_after 3
# No --sync: the captured pointer may already sit at the window's centre, and
# xdotool would wait 15 s for it to move.
timeout 20 xdotool mousemove 600 425 || fail "Could not move the pointer into the window."
timeout 10 xdotool keydown s || fail "Could not press S."
frames_mark=$frames
held_since=$(milliseconds)
viewer_wait "The viewer stopped drawing while S was held: $stalled" frames_after 2
viewer_wait "The viewer stopped drawing while S was held: $stalled" held_for 1500
timeout 10 xdotool keyup s || fail "Could not release S."
# Movement shows one frame after the poll that saw it: two more frames settle it.
frames_mark=$frames
viewer_wait "The viewer stopped drawing after S was released: $stalled" frames_after 2
echo "The view has settled; taking the screenshot."
timeout 60 import -window "$window" "$screenshot" || fail "Could not take the screenshot."
if [[ $(identify -format '%[standard-deviation]' "$screenshot" 2> /dev/null || true) == 0 ]]; then
    fail "The screenshot shows an empty window, though the viewer had drawn; $stopped"
fi

# Escape is held until the viewer has gone: a press and release between two polls of
# the keyboard would never be seen. It stops before its next frame; a few more
# pictures are the budget of a late key event, and one that draws on past them has
# missed the key.
quit_frames=10
gone_or_drew_on() { gone "$pid" || frames_after "$quit_frames"; }
timeout 10 xdotool keydown Escape || fail "Could not press Escape."
import_timeout=5
frames_mark=$frames
if ! wait_progress=poll wait_for gone_or_drew_on || ! gone "$pid"; then
    timeout 10 xdotool keyup Escape || true
    if ((frames - frames_mark >= quit_frames)); then
        fail "The viewer did not close on Escape: it drew on for $quit_frames new pictures with Escape held down; $stopped"
    fi
    fail "The viewer did not close on Escape: $stalled"
fi
timeout 10 xdotool keyup Escape || fail "Could not release Escape."
status=0
wait "$pid" || status=$?
pid=

cat "$log"
echo "Viewer exit status: $status"
echo "Screenshot: $screenshot"
exit "$status"
