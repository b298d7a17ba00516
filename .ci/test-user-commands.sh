#!/usr/bin/env bash
# Runs the README's user commands as a new user meets them: each in a fresh copy of
# one pristine minimal Debian root of RELEASE, where nothing was installed before
# it, so that a missing install step cannot hide behind an earlier command's
# packages. Each command installs its own over the network; the downloaded .deb
# files are shared between the copies, the installed packages never. Needs root
# (debootstrap, mounts, chroot).
#   test-user-commands.sh RELEASE [--dir DIR] [--commands "viewer package windows web"]
# RELEASE is bookworm or trixie. DIR (default build/user-commands-RELEASE) belongs to
# this script: the pristine root, each command's copy and the logs are made there,
# and the package, the screenshots and the zips are copied there.
#   viewer   ./scripts/run-viewer.sh, then the install from source, started from /
#   package  ./scripts/package-deb.sh, then apt-get install of the package it made
#   windows  ./scripts/build-windows.sh
#   web      ./scripts/build-web.sh, without Chromium or npm, then ./scripts/serve-web.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
all_commands="viewer package windows web"
usage="usage: $0 bookworm|trixie [--dir DIR] [--commands \"$all_commands\"]"
release=${1:-}
case $release in
bookworm | trixie) shift ;;
*) echo "$usage" >&2; exit 2 ;;
esac
dir=$repo/build/user-commands-$release
commands=$all_commands
while (($# > 0)); do
    case "$1" in
    --dir) dir=${2:?--dir needs a directory}; shift 2 ;;
    --commands) commands=${2:?--commands needs a list}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
for command in $commands; do
    [[ " $all_commands " == *" $command "* ]] || { echo "$usage" >&2; exit 2; }
done
source "$repo/scripts/lib/common.sh"
source "$repo/.ci/debian-root.sh"
check_root_tools cp
lock_root_dir

# The copy a command runs in is $dir/root, where debian-root.sh works; the pristine
# root beside it is never mounted, run in or installed into.
pristine=$dir/pristine
copy=$dir/root
archives=$dir/archives
checkout=/work/telluvane
root=$copy
remove_root
root=$pristine
make_root "$release"
mkdir -p "$archives/partial"
echo "Pristine root ready after $(elapsed)."

# A fresh copy with the checkout cloned into it, mounted; apt's downloads go to the
# shared cache.
open_copy() {
    root=$copy
    remove_root
    cp -a "$pristine" "$root"
    clone_checkout "$checkout"
    mount_root
    mount --bind "$archives" "$root/var/cache/apt/archives"
    mount --make-private "$root/var/cache/apt/archives"
}

# Whatever runs in the copy is stopped, then it goes.
close_copy() {
    remove_root
}

fail() {
    echo "$1" >&2
    exit 1
}

# step NAME COMMAND [WRAPPER...]: runs COMMAND in the checkout in the copy, its output
# in DIR/NAME.log, and prints how long it took; on failure the log's end.
step() {
    local name=$1 command=$2 begun=$SECONDS log=$dir/$1.log
    shift 2
    echo "$release $name: $command"
    if ! in_root "cd $checkout && $command" "$@" > "$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "$release $name failed after $(elapsed_since "$begun"): $command (log: $log)"
    fi
    echo "$release $name took $(elapsed_since "$begun")."
}

# judge_viewer NAME OUTPUT_DIR: the screenshot and console start-viewer.sh left in
# OUTPUT_DIR inside the copy, copied out as DIR/NAME-…: no shader error, and the
# glowing sun fills the middle of the picture.
judge_viewer() {
    local name=$1 output=$2 middle
    [[ -s $root$output/telluvane-screenshot.png ]] || fail "$name: no screenshot in $output."
    cp "$root$output/telluvane-screenshot.png" "$dir/$name-screenshot.png"
    cp "$root$output/telluvane-console.txt" "$dir/$name-console.txt"
    middle=$(judge_run_viewer "$output/telluvane-screenshot.png" "$output/telluvane-console.txt") ||
        fail "$name: the viewer did not draw the scene."
    echo "$name: the middle of the picture has mean brightness $middle."
}

user_viewer() {
    step run-viewer ./scripts/run-viewer.sh
    judge_viewer run-viewer "$checkout/build/viewer"
    step install-from-source "cmake --install build/viewer --prefix /root/.local"
    # From /, as a menu starts it; the wrapper becomes the viewer, so start-viewer.sh
    # finds its window by its pid.
    printf '#!/bin/sh\ncd / && exec /root/.local/bin/telluvane\n' > "$root/tmp/from-root"
    chmod +x "$root/tmp/from-root"
    step installed-viewer "./scripts/start-viewer.sh /tmp/from-root /tmp/installed" unshare --net
    judge_viewer installed-viewer /tmp/installed
}

user_package() {
    step package-deb ./scripts/package-deb.sh
    step apt-get-install "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./build/package/telluvane_*.deb"
    in_root "dpkg-query -W -f '\${Status}' telluvane" | grep -q 'install ok installed' ||
        fail "apt-get did not install telluvane."
    [[ -x $root/usr/bin/telluvane ]] || fail "The package installed no /usr/bin/telluvane."
    rm -f "$dir"/telluvane_*.deb
    cp "$root$checkout"/build/package/telluvane_*.deb "$dir/"
    echo "Package: $(ls "$dir"/telluvane_*.deb)"
}

user_windows() {
    local zip=$checkout/build/windows/telluvane-windows-x86_64.zip file listing
    step build-windows ./scripts/build-windows.sh
    [[ -s $root$zip ]] || fail "build-windows.sh wrote no $zip."
    listing=$(in_root "cmake -E tar tf $zip") || fail "Cannot list $zip."
    for file in telluvane.exe SunVert.vert SunFrag.frag planetVert.vert planetFrag.frag \
        GaussianBlur.vert GaussianBlur.frag bloomFinal.vert bloomFinal.frag; do
        grep -qx "telluvane/$file" <<< "$listing" || fail "The Windows zip holds no telluvane/$file."
    done
    cp "$root$zip" "$dir/"
}

# serve-web.sh in the background, asked for the page and the .wasm as a browser asks;
# then stopped and waited for. Runs inside the copy, from the checkout.
serve_check=$(cat << 'CHECK'
#!/usr/bin/env bash
set -euo pipefail
source scripts/lib/common.sh
log=/tmp/serve-web.log
./scripts/serve-web.sh > "$log" 2>&1 &
server=$!
stop_server() {
    stop_process "$server" serve-web.sh
    wait "$server" 2> /dev/null || true
}
on_exit stop_server
log_grew() { file_grew "$log"; }
address=
printed_address() {
    address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$log" | head -n 1) && [[ -n $address ]]
}
answers() { curl -fsS -o /tmp/index.html "$address" 2> /dev/null; }
failed() {
    cat "$log" >&2
    echo "$1" >&2
    exit 1
}
wait_pid=$server wait_progress=log_grew wait_for printed_address ||
    failed "serve-web.sh printed no address."
wait_pid=$server wait_progress=log_grew wait_for answers ||
    failed "Nothing answered at $address."
grep -q '<title>Telluvane</title>' /tmp/index.html || failed "$address is not the page."
type=$(curl -fsS -o /dev/null -w '%{content_type}' "${address}telluvane.wasm") ||
    failed "No telluvane.wasm at $address."
[[ $type == application/wasm ]] || failed "telluvane.wasm came as $type, not application/wasm."
echo "$address answered with the page and telluvane.wasm as $type."
CHECK
)

user_web() {
    local zip=$checkout/build/web/telluvane-web.zip browser_tools
    step build-web ./scripts/build-web.sh
    [[ -s $root$zip ]] || fail "build-web.sh wrote no $zip."
    browser_tools=$(in_root "dpkg-query -W -f '\${Package} \${Status}\n' chromium npm 2> /dev/null |
        awk '/install ok installed/ { print \$1 }'") || true
    [[ -z $browser_tools ]] || fail "build-web.sh installed $browser_tools, which building the page does not use."
    cp "$root$zip" "$dir/"
    # The client comes only now, so that it cannot have helped the build.
    step install-curl "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends curl"
    echo "$serve_check" > "$root/tmp/serve-check.sh"
    step serve-web "bash /tmp/serve-check.sh"
}

# A user command leaves nothing running behind it (an Xvfb, a server).
left_running() {
    local pid running=
    for pid in $(processes_in_root); do
        running+=$'\n'"  $pid $(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null)"
    done
    [[ -z $running ]] || fail "Still running in the root after the $1 command:$running"
}

for command in $all_commands; do
    [[ " $commands " == *" $command "* ]] || continue
    begun=$SECONDS
    open_copy
    "user_$command"
    left_running "$command"
    close_copy
    echo "$release $command: passed in $(elapsed_since "$begun") in a fresh root."
done
root=$pristine
remove_root
echo "User commands on $release ($commands) passed in $(elapsed)."
