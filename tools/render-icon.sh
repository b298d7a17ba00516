#!/usr/bin/env bash
# Renders data/telluvane.png, the application icon: the viewer runs under an Xvfb
# of its own, flies back until the whole sun and its glow are in view, and the
# window's middle is cut out, scaled to 256 × 256 and made transparent where it
# is black (the glow fades into the background instead of ending at a square).
#   render-icon.sh [OUTPUT]   (default data/telluvane.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/data/telluvane.png}
build=$root/build/viewer

"$root/scripts/install-deps.sh"
source "$root/scripts/lib/common.sh"
(cd "$root" && cmake --preset viewer > /dev/null && cmake --build --preset viewer -j "$(nproc)")

work=$(mktemp -d)
pid=
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" || true
    fi
    stop_private_xvfb
    rm -rf "$work"
}
start_private_xvfb
on_exit cleanup

# From an empty directory, so that no saved panel layout is read or written.
(cd "$work" && HOME=$work exec "$build/app/telluvane") > "$work/console.txt" 2>&1 &
pid=$!
console_grew() { file_grew "$work/console.txt"; }
status=0
wait_for_window "$pid" '^Telluvane$' console_grew || status=$?
if ((status == 2)); then
    cat "$work/console.txt"
    echo "The viewer exited." >&2
    exit 1
elif ((status != 0)); then
    echo "The viewer's window did not appear." >&2
    exit 1
fi

# Movement goes by elapsed time, so 2 s of S fly the eye back about 5 units,
# whatever the frame rate: the sun then spans about a third of the window's height.
sleep 3
xdotool mousemove 600 425
xdotool keydown s && sleep 2 && xdotool keyup s
sleep 3
import -window "$window" "$work/window.png"
# Keys are polled once a frame: hold Escape until the viewer has gone.
xdotool keydown Escape
wait_for gone "$pid" || true
xdotool keyup Escape

# Middle square around the sun, then alpha from the brightest channel and the
# colours divided by it, so that the glow keeps its hue as it fades out.
convert "$work/window.png" -gravity center -crop 300x300+0+0 +repage -resize 256x256 "$work/crop.png"
convert "$work/crop.png" \( +clone -separate -evaluate-sequence max \) -alpha off \
    -compose CopyOpacity -composite -channel RGB -fx 'a > 0 ? min(1, u / a) : 0' +channel \
    -define png:color-type=6 "$output"
identify "$output"
