#!/usr/bin/env bash
# Starts or stops one Xvfb server for a test run. The server picks a free display
# itself (-displayfd), so parallel runs on one machine never race for a number.
# -noreset: by default the server resets whenever its last client disconnects, and
# a client connecting during that reset fails with "cannot open display"; in a test
# run short-lived clients (xdotool, a viewer) come and go all the time.
# DIR/runtime is a private runtime directory for the run's programs, as a desktop
# session gives each user: without one, GLFW 3.4's Wayland probe complains on
# standard error.
#   xvfb.sh start DIR   writes DIR/display (e.g. ":5") and DIR/pid, makes DIR/runtime
#   xvfb.sh stop DIR
set -euo pipefail
action=${1:?start or stop}
dir=${2:?state directory}
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/need.sh"
if [[ $action == start ]]; then
    need Xvfb setsid
fi
mkdir -p "$dir"

case "$action" in
start)
    mkdir -p -m 0700 "$dir/runtime"
    if [[ -f $dir/pid ]] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        exit 0
    fi
    exec 3> "$dir/displayfd"
    setsid Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp > "$dir/xvfb.log" 2>&1 < /dev/null &
    echo $! > "$dir/pid"
    exec 3>&-
    for _ in $(seq 100); do
        if [[ -s $dir/displayfd ]]; then
            echo ":$(tr -d '[:space:]' < "$dir/displayfd")" > "$dir/display"
            exit 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start; see $dir/xvfb.log" >&2
    exit 1
    ;;
stop)
    if [[ -f $dir/pid ]]; then
        pid=$(cat "$dir/pid")
        kill "$pid" 2>/dev/null || true
        # Wait until it has gone, display lock and socket with it, so that the next
        # run starts on a clean slate.
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "Xvfb ($pid) did not stop on SIGTERM; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$dir/pid" "$dir/display" "$dir/displayfd"
        rm -rf "$dir/runtime"
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
