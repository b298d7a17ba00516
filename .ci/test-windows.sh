#!/usr/bin/env bash
# The Windows leg: cross-builds the zip and the tests that need no GL
# (build-windows.sh --tests), runs those tests with CTest under Wine, then unzips
# the artifact into a fresh directory whose path has a space and a non-ASCII letter
# and runs telluvane.exe under Wine on a private Xvfb, where Wine's OpenGL is Mesa's
# llvmpipe: the window, the start-up lines, a screenshot with the sun and the panel,
# S flies back, Escape exits 0; minimised under a window manager it uses no processor
# time, and shown again it draws; without Mesa's 4.6 override it exits 255.
# Wine runs in a fresh prefix under build/windows/; its server and the X server are
# stopped however the script ends. As root or with sudo on Debian 12 or 13.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/common.sh"
out=$root/build/windows
started=$SECONDS
stage_started=$SECONDS
stage() {
    echo "== $1 ($((SECONDS - stage_started)) s since the last stage, $((SECONDS - started)) s in all)"
    stage_started=$SECONDS
}

# Wine first: the build finds it and makes it CTest's emulator for the tests.
packages=(wine xvfb xauth xdotool imagemagick unzip g++ cmake libglm-dev openbox x11-utils)
for package in wine64 wine64-preloader; do
    if installed "$package" || apt-cache show "$package" > /dev/null 2>&1; then
        packages+=("$package")
    fi
done
install_missing "${packages[@]}"
# Debian 12 keeps the 64-bit loader out of PATH; later Wine has one wine for both.
wine=
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [[ -n $candidate && -x $candidate ]]; then
        wine=$candidate
        break
    fi
done
need "${wine:-wine64}" wineserver wineboot Xvfb xdotool import convert compare unzip c++ cmake openbox xprop
# Without its preloader Wine lets the kernel place the loader's heap where it then
# needs its shared user page (0x7ffe0000), and the program exits 1 before main,
# silently: about one start in 4000 with the heap's address randomised.
[[ -x $wine-preloader ]] || {
    echo "No preloader beside $wine: Wine programs would fail to start now and then." >&2
    exit 1
}

stage "Building the zip and the tests"
"$root/scripts/build-windows.sh" --tests

# Wine's session comes after the X server: a Wine started without one keeps a
# 1024 x 768 desktop for good. No Mono or Gecko installs, no debug chatter, UTF-8
# paths.
export WINEPREFIX=$out/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
stop_wine() {
    if [[ -d $WINEPREFIX ]]; then
        timeout 60 wineserver -k 2> /dev/null || true
        timeout 60 wineserver -w 2> /dev/null || true
    fi
}
# A server left from an interrupted run would hold on to the old prefix.
if [[ -d $WINEPREFIX ]]; then
    timeout 60 wineserver -k 2> /dev/null || true
    timeout 60 wineserver -w 2> /dev/null || true
fi
rm -rf "$WINEPREFIX"
# Room for the window at 200 % (2400 x 1700) with Wine's frame.
start_private_xvfb 2600x1900x24
# Wine's programs go before the server they draw on.
on_exit stop_wine
# The first run is the one without Mesa's override.
unset MESA_GL_VERSION_OVERRIDE MESA_GLSL_VERSION_OVERRIDE TELLUVANE_XVFB_DIR
export XDG_RUNTIME_DIR=$xvfb_dir/runtime

stage "Starting Wine in a fresh prefix on $DISPLAY"
# Kept up until the end: every test binary would otherwise start a server of its own.
mkdir -p "$WINEPREFIX"
wineserver -p
# Without wine32 (not needed here) it says it cannot open syswow64\rundll32.exe.
timeout 300 wineboot --init || {
    echo "wineboot --init failed or took more than 5 minutes" >&2
    exit 1
}

stage "The tests that need no GL, under Wine"
ctest --preset windows -j "$(nproc)"

stage "The zip's viewer under Wine"
rm -rf "$out"/run\ with\ spacé.*
run_dir=$(mktemp -d "$out/run with spacé.XXXXXX")
unzip -q "$out/telluvane-windows-x86_64.zip" -d "$run_dir"
viewer_dir=$run_dir/telluvane
log=$out/viewer-console.txt
errors=$out/viewer-errors.txt
screenshot=$out/viewer-screenshot.png
pid=
stop_viewer() {
    if [[ -n $pid ]] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    pid=
}
on_exit stop_viewer
fail() {
    stop_viewer
    echo "--- standard output"
    cat "$log"
    echo "--- standard error"
    cat "$errors"
    echo "$1" >&2
    exit 1
}

# Without the override llvmpipe offers 4.5: no window, status 255, the one line.
status=0
(cd "$viewer_dir" && timeout 120 "$wine" telluvane.exe > "$log" 2> "$errors") || status=$?
[[ $status == 255 ]] || fail "Without a 4.6 driver the viewer exited with status $status, not 255."
# Text-mode output on Windows ends its lines with CR LF.
[[ $(tr -d '\r' < "$log") == "Failed to create GLFW window" ]] || fail "Without a 4.6 driver the console was not the one line."
echo "Without Mesa's 4.6 override: exit status 255, \"Failed to create GLFW window\""

export "${llvmpipe_settings[@]}"
# start_viewer DIR: telluvane.exe in DIR, with DIR as working directory.
start_viewer() {
    (cd "$1" && exec "$wine" telluvane.exe > "$log" 2> "$errors") &
    pid=$!
}
# Progress is new output from the viewer or from Wine.
output_grew() { file_grew "$log" "$errors"; }
# Waits for the window and sets window, X, Y, WIDTH and HEIGHT.
wait_for_viewer_window() {
    local status=0
    wait_for_window --any-owner "$pid" '^Telluvane$' output_grew || status=$?
    ((status != 2)) || fail "The viewer exited before its window appeared."
    ((status == 0)) || fail "The viewer's window did not appear: no output for $stall_seconds s."
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$window")
    eval "$geometry"
}
# Escape closes it with status 0.
quit_viewer() {
    timeout 20 xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) || fail "Could not move the pointer."
    timeout 10 xdotool keydown Escape || fail "Could not press Escape."
    local closed=true
    wait_progress=output_grew wait_for gone "$pid" || closed=false
    timeout 10 xdotool keyup Escape || true
    $closed || fail "The viewer did not close on Escape: no output for $stall_seconds s."
    local status=0
    wait "$pid" || status=$?
    pid=
    [[ $status == 0 ]] || fail "The viewer exited with status $status after Escape."
}

start_viewer "$viewer_dir"
wait_for_viewer_window
[[ $WIDTH == 1200 && $HEIGHT == 850 ]] || fail "The window is $WIDTH x $HEIGHT, not 1200 x 850."
echo "Window \"Telluvane\": $WIDTH x $HEIGHT"

# The window's picture, from the root window: Wine draws GL into a child window.
shoot() {
    timeout 60 import -silent -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" ||
        fail "Could not take a screenshot."
}
# The sun's widest bright run across the middle rows: "width centre", measured by
# the end-to-end tests' own code (tests/support's measure targets), built for this
# machine in a build directory of this leg's own.
measures=$out/measures
(cmake -S "$root/tests/support" -B "$measures" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$measures" -j "$(nproc)" --target measure_sun measure_panel) > "$out/measures.log" 2>&1 || {
    cat "$out/measures.log" >&2
    fail "Could not build measure_sun and measure_panel."
}
measure_sun=$measures/measure_sun
measure_panel=$measures/measure_panel
sun_span() {
    convert "$1" -depth 8 "ppm:$out/sun-span.ppm" && "$measure_sun" "$out/sun-span.ppm"
}
# The panel's "titleWidth titleHeight sliderWidth sliderHeight left top", or nothing.
panel_shape() {
    convert "$1" -depth 8 "ppm:$out/panel-shape.ppm" && "$measure_panel" "$out/panel-shape.ppm" 2> /dev/null
}
# Pixels of the panel's slider frame (top left, blue) in its first-use place.
panel_pixels() {
    convert "$1" -crop 90x20+65+88 +repage -depth 8 txt:- |
        awk -F'[,:() ]+' 'NR > 1 && $5 > $3 + 38 { ++n } END { print n + 0 }'
}

# The first frames: wait until the sun is drawn.
for ((tries = 0; ; ++tries)); do
    kill -0 "$pid" 2> /dev/null || fail "The viewer exited before it drew the sun."
    shoot "$out/viewer-start.png"
    read -r start_width start_mid < <(sun_span "$out/viewer-start.png")
    ((start_width > 500)) && break
    ((tries < 60)) || fail "No sun in the middle of the window after 60 screenshots (widest bright run $start_width px)."
done
((start_mid > 580 && start_mid < 620)) || fail "The sun is not in the middle: its centre is at x = $start_mid."
panel=$(panel_pixels "$out/viewer-start.png")
((panel > 100)) || fail "No panel slider in the top left ($panel slider pixels)."
echo "Start: the sun $start_width px wide, centred at x = $start_mid; the panel's slider ($panel px)"

# S held 1.5 s flies back: the sun shrinks.
timeout 20 xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) || fail "Could not move the pointer."
timeout 10 xdotool keydown s && sleep 1.5 && timeout 10 xdotool keyup s || fail "Could not press S."
for ((tries = 0; ; ++tries)); do
    kill -0 "$pid" 2> /dev/null || fail "The viewer exited after S."
    shoot "$screenshot"
    read -r back_width back_mid < <(sun_span "$screenshot")
    ((back_width < start_width - 100 && back_width > 0)) && break
    ((tries < 60)) || fail "S did not fly back: the sun is still $back_width px wide (was $start_width)."
done
echo "After S: the sun $back_width px wide, centred at x = $back_mid"

quit_viewer

expected='^OpenGL Version: 4\.6.*
^Post-processing framebuffer complete$
^Max draw buffers supported: [0-9]+$
^Draw buffer 0: 36064$
^Draw buffer 1: 36065$
^Ping-pong\[0 framebuffer complete$
^Ping-pong\[1 framebuffer complete$'
mapfile -t patterns <<< "$expected"
# The console holds the start-up lines and nothing else.
check_console() {
    local lines
    mapfile -t lines < <(tr -d '\r' < "$log")
    ((${#lines[@]} == ${#patterns[@]})) || fail "The console has ${#lines[@]} lines, not the ${#patterns[@]} start-up lines."
    for i in "${!patterns[@]}"; do
        [[ ${lines[i]} =~ ${patterns[i]} ]] || fail "Console line $((i + 1)) is \"${lines[i]}\"."
    done
}
check_console
cat "$log"
echo "Escape: exit status 0. Screenshot: $screenshot"

# The .exe copied alone: it needs no DLL beside it; without its shader files it
# says so once per program and runs on until Escape.
alone=$run_dir/alone
mkdir "$alone"
log=$out/viewer-alone-console.txt
errors=$out/viewer-alone-errors.txt
cp "$viewer_dir/telluvane.exe" "$alone/"
start_viewer "$alone"
wait_for_viewer_window
started_up() { grep -q '^Ping-pong\[1 framebuffer complete' "$log"; }
status=0
wait_pid=$pid wait_progress=output_grew wait_for started_up || status=$?
((status != 2)) || fail "The viewer without its shader files exited on its own."
((status == 0)) || fail "The viewer without its shader files did not get past start-up: no output for $stall_seconds s."
quit_viewer
read_failures=$(grep -c '^ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ' "$log" || true)
((read_failures == 4)) || fail "Without its shader files the viewer reported $read_failures read failures, not 4."
echo "The .exe alone: 4 read failures reported, ran on, exit status 0 on Escape"

stage "Minimised under a window manager"
# Minimising is a window manager's work: openbox for this stage alone, so that the
# stages around it meet the bare server they measure on. Wine minimises its window
# when openbox makes it iconic: the framebuffer goes to 0 x 0 and the viewer sleeps
# in the event queue. Processor time is the Wine process's, which runs the viewer
# and the driver's threads.
openbox_start "$out/openbox" "$DISPLAY" || fail "openbox did not start."
on_exit openbox_stop "$out/openbox"
on_exit stop_viewer
log=$out/viewer-minimised-console.txt
errors=$out/viewer-minimised-errors.txt
start_viewer "$viewer_dir"
wait_for_viewer_window
shot=$out/viewer-minimised.png
# sun_shows NAME: a screenshot whose middle rows hold the sun; fails after 60 without.
sun_shows() {
    local tries width mid
    for ((tries = 0; ; ++tries)); do
        kill -0 "$pid" 2> /dev/null || fail "The viewer exited $1."
        shoot "$shot"
        read -r width mid < <(sun_span "$shot")
        ((width > 500)) && return 0
        ((tries < 60)) || fail "No sun $1 after 60 screenshots (widest bright run $width px)."
    done
}
sun_shows "before it was minimised"
processor_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
iconic() { xprop -id "$window" WM_STATE 2> /dev/null | grep -q 'window state: Iconic'; }
timeout 20 xdotool windowminimize --sync "$window" || fail "Could not minimise the window."
wait_pid=$pid wait_progress=output_grew wait_for iconic || fail "The window did not become iconic."
# The frame being drawn when the window went ends; then, half a second in which the
# process uses at most a tenth of it, while one that spins takes a whole core quiet
# and a third of one beside a load. Without such a half second for $stall_seconds s
# it never rests.
rests() {
    local before
    before=$(processor_ticks)
    sleep 0.5
    (($(processor_ticks) - before <= ticks_per_second / 20))
}
wait_pid=$pid wait_for rests || fail "Minimised, the viewer went on using processor time."
# Then several seconds minimised: at most a tenth of a core.
span_start=$(processor_ticks)
span_began=$(date +%s%N)
sleep 4
used=$(($(processor_ticks) - span_start))
span=$((($(date +%s%N) - span_began) / 1000000))
awk -v used="$used" -v tick="$ticks_per_second" -v ms="$span" 'BEGIN { exit !(used / tick <= 0.1 * ms / 1000) }' ||
    fail "Minimised, the viewer used $used ticks of processor time in $span ms."
echo "Minimised: $used ticks ($ticks_per_second a second) of processor time in $span ms"
timeout 20 xdotool windowactivate --sync "$window" || fail "Could not show the window again."
sun_shows "once shown again"
first=$out/viewer-restored-first.png
cp "$shot" "$first"
# Drawing again: the sun spins, so a later picture differs.
for ((tries = 0; ; ++tries)); do
    kill -0 "$pid" 2> /dev/null || fail "The viewer exited once shown again."
    shoot "$shot"
    # The count of differing pixels, on standard error; large ones in e-notation.
    differing=$(compare -metric AE "$first" "$shot" null: 2>&1 || true)
    awk -v n="$differing" 'BEGIN { exit !(n + 0 > 0) }' && break
    ((tries < 60)) || fail "Shown again, the viewer's picture did not change over 60 screenshots."
done
echo "Shown again: the sun is drawn, and the picture changes ($differing pixels)"
quit_viewer
check_console
openbox_stop "$out/openbox"

stage "At 200 % (Wine's LogPixels 192)"
# Windows' display scaling as Wine keeps it. GLFW reads it as the monitor's content
# scale; the window is 1200 x 850 in the desktop's units, 2400 x 1700 pixels, drawn
# at that size with the panel twice as large. Wine's processes read it at start.
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f > /dev/null ||
    fail "Could not set LogPixels."
timeout 60 wineserver -k 2> /dev/null || true
timeout 60 wineserver -w 2> /dev/null || true
wineserver -p
log=$out/viewer-scaled-console.txt
errors=$out/viewer-scaled-errors.txt
scaled_screenshot=$out/viewer-scaled-screenshot.png
start_viewer "$viewer_dir"
wait_for_viewer_window
[[ $WIDTH == 2400 && $HEIGHT == 1700 ]] || fail "At 200 % the window is $WIDTH x $HEIGHT, not 2400 x 1700."
# Until the sun is drawn at the window's size and the panel stands still.
previous=
for ((tries = 0; ; ++tries)); do
    kill -0 "$pid" 2> /dev/null || fail "The viewer exited before it drew the sun at 200 %."
    shoot "$scaled_screenshot"
    # The sun is measured on rows placed for 1200 x 850: on the picture at half size.
    convert "$scaled_screenshot" -resize 50% "$out/viewer-scaled-half.png" || fail "Could not scale the screenshot."
    read -r scaled_width scaled_mid < <(sun_span "$out/viewer-scaled-half.png")
    scaled_panel=$(panel_shape "$scaled_screenshot" || true)
    ((scaled_width > 500)) && [[ -n $scaled_panel && $scaled_panel == "$previous" ]] && break
    previous=$scaled_panel
    ((tries < 60)) || fail "At 200 % no sun and steady panel after 60 screenshots (sun $scaled_width px, panel \"$scaled_panel\")."
done
plain_panel=$(panel_shape "$out/viewer-start.png") || fail "No panel found in the plain start picture."
quit_viewer
check_console
"$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f > /dev/null || fail "Could not unset LogPixels."
# Not stretched: at half size the picture shows the sun as at 100 %, in the middle.
# Every one of the panel's sizes, and its place, doubles.
awk -v plain="$start_width" -v scaled="$scaled_width" -v mid="$scaled_mid" \
    'BEGIN { r = scaled / plain; exit !(r > 0.95 && r < 1.05 && mid > 580 && mid < 620) }' ||
    fail "At 200 % halved, the sun is $scaled_width px wide at x = $scaled_mid, against $start_width px at 100 %."
awk -v plain="$plain_panel" -v scaled="$scaled_panel" 'BEGIN {
    n = split(plain, p, " "); split(scaled, s, " ")
    for (i = 1; i <= n; ++i) { r = s[i] / p[i]; if (r < 1.9 || r > 2.1) exit 1 }
    exit n != 6 }' ||
    fail "At 200 % the panel (\"$scaled_panel\") is not twice its size at 100 % (\"$plain_panel\")."
echo "At 200 %: window $WIDTH x $HEIGHT; the sun at half size $scaled_width px (100 %: $start_width px)"
echo "  panel (title w h, slider w h, left top) $scaled_panel (100 %: $plain_panel)"
stage "Done"
echo "Zip: $out/telluvane-windows-x86_64.zip, $(stat -c %s "$out/telluvane-windows-x86_64.zip") bytes"
