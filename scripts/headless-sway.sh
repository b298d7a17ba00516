#!/usr/bin/env bash
# Starts or stops a headless Wayland compositor (sway, drawing in software, no
# Xwayland) for a test run, with a VNC server (wayvnc) on a Unix socket through
# which the tests send real key codes and pointer buttons. Everything lives in DIR:
# the compositor's private runtime directory, so its socket can never be a
# desktop's, and the logs.
#   headless-sway.sh start DIR   writes DIR/wayland-display (the socket's name in
#                                DIR/runtime), DIR/swaysock (its IPC socket),
#                                DIR/vnc.sock, DIR/pid, DIR/wayvnc.pid
#   headless-sway.sh stop DIR
# Start waits on progress: it goes on while the compositor's log grows and gives up
# after TELLUVANE_STALL_SECONDS (60) without the socket appearing or the log growing.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?state directory}
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/need.sh"
if [[ $action == start ]]; then
    need sway wayvnc setsid
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
runtime=$dir/runtime
stall=${TELLUVANE_STALL_SECONDS:-60}

# stop_pid FILE NAME: ends the process whose id FILE holds and waits until it has gone.
stop_pid() {
    local file=$1 name=$2 pid
    [[ -f $file ]] || return 0
    pid=$(cat "$file")
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "$name ($pid) did not stop on SIGTERM; killing it" >&2
        kill -KILL "$pid" 2> /dev/null || true
    fi
    rm -f "$file"
}

stop() {
    stop_pid "$dir/wayvnc.pid" wayvnc
    stop_pid "$dir/pid" sway
    rm -f "$dir/wayland-display" "$dir/swaysock" "$dir/vnc.sock"
    rm -rf "$runtime"
}

# wait_for WHAT NAME TEST...: polls until TEST holds, while NAME (sway or wayvnc)
# runs and its log grows.
wait_for() {
    local what=$1 name=$2 size last=-1 still=0 pidfile=$dir/pid log=$dir/$2.log
    shift 2
    [[ $name == sway ]] || pidfile=$dir/$name.pid
    until "$@"; do
        if ! kill -0 "$(cat "$pidfile")" 2> /dev/null; then
            echo "$name exited before its $what was up; its log ends:" >&2
            tail -n 20 "$log" >&2
            return 1
        fi
        size=$(stat -c %s "$log" 2> /dev/null || echo 0)
        if ((size != last)); then
            last=$size
            still=0
        elif ((still++ >= stall * 10)); then
            echo "No $what after ${stall} s without progress; see $log" >&2
            return 1
        fi
        sleep 0.1
    done
}

sockets_up() {
    local socket ipc=
    for socket in "$runtime"/sway-ipc.*.sock; do
        [[ -S $socket ]] && ipc=$socket
    done
    [[ -n $ipc ]] || return 1
    for socket in "$runtime"/wayland-[0-9]*; do
        if [[ -S $socket ]]; then
            echo "$ipc" > "$dir/swaysock"
            basename "$socket" > "$dir/wayland-display"
            return 0
        fi
    done
    return 1
}

case "$action" in
start)
    if [[ -f $dir/pid ]] && kill -0 "$(cat "$dir/pid")" 2> /dev/null; then
        exit 0
    fi
    stop
    mkdir -m 0700 "$runtime"
    # One output the size of the viewer's window: its tiled window fills it
    # exactly, at the origin, so a screenshot of the output is one of the window.
    cat > "$dir/config" << 'CONFIG'
xwayland disable
output * resolution 1200x850 position 0 0
default_border none
default_floating_border none
seat * hide_cursor 0
CONFIG
    # A fresh environment: nothing of a desktop this may run in reaches the
    # compositor (its display, its runtime directory, its session bus).
    setsid env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway --config "$dir/config" > "$dir/sway.log" 2>&1 < /dev/null &
    echo $! > "$dir/pid"
    # A failed or interrupted start leaves nothing running.
    trap 'stop' ERR
    trap 'stop; exit 130' INT
    trap 'stop; exit 143' TERM
    wait_for "Wayland socket" sway sockets_up
    setsid env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="$(cat "$dir/wayland-display")" \
        wayvnc --unix-socket "$dir/vnc.sock" > "$dir/wayvnc.log" 2>&1 < /dev/null &
    echo $! > "$dir/wayvnc.pid"
    wait_for "VNC socket" wayvnc test -S "$dir/vnc.sock"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
