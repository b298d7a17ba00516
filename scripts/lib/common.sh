# shellcheck shell=bash
# Sourced by every script: checking and installing what a script calls, a private
# Xvfb, and waits that are bounded by how long nothing happens, never by a total
# time a slow or loaded machine can exceed.

# Seconds without progress after which a wait gives up.
stall_seconds=${TELLUVANE_STALL_SECONDS:-120}

# `need PROGRAM...` checks, before any work is done, that every program a script
# calls is on PATH, and otherwise names all missing ones in one line (with the
# Debian package that has each) and ends the script.
need() {
    local program missing=()
    for program in "$@"; do
        command -v "$program" > /dev/null || missing+=("$program")
    done
    ((${#missing[@]} == 0)) && return 0
    local named=()
    for program in "${missing[@]}"; do
        named+=("$program ($(package_of "$program"))")
    done
    echo "$(basename "$0"): missing programs: ${named[*]}; install them (./scripts/install-deps.sh installs all the viewer's and the tests' packages) and run this again." >&2
    exit 1
}

# `provide PROGRAM...` installs the packages of the missing ones first.
provide() {
    local program packages=()
    for program in "$@"; do
        command -v "$program" > /dev/null || packages+=("$(package_of "$program")")
    done
    install_missing "${packages[@]}"
    need "$@"
}

# The Debian package that installs a program.
package_of() {
    case "$1" in
    Xvfb) echo xvfb ;;
    import | convert | identify | compare) echo imagemagick ;;
    x86_64-w64-mingw32-g++-posix) echo g++-mingw-w64-x86-64-posix ;;
    x86_64-w64-mingw32-objdump) echo binutils-mingw-w64-x86-64 ;;
    dpkg-source) echo dpkg-dev ;;
    wineserver | wineboot | */wine64) echo wine ;;
    glxinfo) echo mesa-utils ;;
    cmake | ctest) echo cmake ;;
    c++ | cc | make) echo build-essential ;;
    apt-get | apt-cache | apt-config) echo apt ;;
    dpkg-query) echo dpkg ;;
    setsid | flock | unshare | mount | umount) echo util-linux ;;
    chroot | nproc | md5sum | timeout | stat) echo coreutils ;;
    awk) echo mawk ;;
    xrdb) echo x11-xserver-utils ;;
    xprop) echo x11-utils ;;
    *) echo "$1" ;;
    esac
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'
}

as_root() {
    if ((EUID == 0)); then
        "$@"
    else
        sudo "$@"
    fi
}

# require_installer PACKAGE...: ends the script, saying what to run, when neither
# root nor sudo is at hand to install the packages.
require_installer() {
    if ((EUID == 0)) || command -v sudo > /dev/null; then
        return 0
    fi
    echo "These packages are missing: $*" >&2
    echo "Run as root: apt-get update && apt-get install --no-install-recommends $*" >&2
    echo "then run this again." >&2
    exit 1
}

# Another apt run (an unattended upgrade) may hold the lock for a while.
apt_updated=false
apt_update_once() {
    $apt_updated && return 0
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt_updated=true
}

# not_installed PACKAGE...: prints those that are not installed.
not_installed() {
    local package
    for package in "$@"; do
        installed "$package" || echo "$package"
    done
}

# install_missing PACKAGE...: installs those of the Debian packages that are not
# installed yet, as root or through sudo.
install_missing() {
    local missing
    mapfile -t missing < <(not_installed "$@")
    ((${#missing[@]} > 0)) || return 0
    require_installer "${missing[@]}"
    apt_update_once
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}" > /dev/null
}

# ensure_deb_src RELEASE PACKAGE...: makes sure apt knows Debian RELEASE's source
# packages, adding a deb-src entry on this machine's mirror when it does not. The
# PACKAGEs are what the caller installs next, named when it cannot be done here.
ensure_deb_src() {
    local release=$1
    shift
    if apt-get indextargets --format '$(RELEASE) $(CODENAME)' 'Created-By: Sources' 2> /dev/null |
        grep -qw "$release"; then
        return 0
    fi
    if ((EUID != 0)) && ! command -v sudo > /dev/null; then
        local missing
        mapfile -t missing < <(not_installed "$@")
        echo "Run as root (or with sudo):" >&2
        echo "  add a deb-src entry for Debian $release to /etc/apt/sources.list.d/" >&2
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    # The mirror this machine installs from, as its first entry for the main archive names it.
    local codename mirror list
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' 2> /dev/null |
                 awk -v r="$codename" '$1 == r { print $2; exit }')
    mirror=${mirror:-http://deb.debian.org/debian/}
    list=/etc/apt/sources.list.d/telluvane-deb-src-$release.sources
    echo "No deb-src entry for Debian $release: adding $list ($mirror)"
    as_root tee "$list" > /dev/null << EOF
# Source packages for Telluvane's cross builds (scripts/build-windows.sh, scripts/build-web.sh).
Types: deb-src
URIs: $mirror
Suites: $release
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt_update_once
}

# source_version PACKAGE RELEASE: the version of Debian RELEASE's source package.
source_version() {
    local uris version
    uris=$(apt-get source --print-uris -qq "$1/$2")
    version=$(awk '$2 ~ /\.dsc$/ { sub(/\.dsc$/, "", $2); sub(/^[^_]*_/, "", $2); print $2 }' <<< "$uris")
    if [[ -z $version ]]; then
        echo "No source package $1 in Debian $2" >&2
        return 1
    fi
    echo "$version"
}

# wait_for TEST...: runs TEST until it succeeds. Gives up with status 1 after
# $stall_seconds without progress, and with status 2 as soon as the process
# `wait_pid` names (when set) has gone. Progress is whatever the command
# `wait_progress` names reports by succeeding (see file_grew); without one, only
# TEST's success counts. Both are set for one call: `wait_pid=$pid wait_for ...`.
wait_for() {
    local since=$SECONDS
    until "$@"; do
        if [[ -n ${wait_pid:-} ]] && ! kill -0 "$wait_pid" 2> /dev/null; then
            return 2
        fi
        if [[ -n ${wait_progress:-} ]] && "$wait_progress"; then
            since=$SECONDS
        fi
        ((SECONDS - since < stall_seconds)) || return 1
        sleep 0.1
    done
}

# file_grew FILE...: true when any FILE's size has changed since the last call.
declare -gA file_sizes=()
file_grew() {
    local file size grew=1
    for file in "$@"; do
        size=$(stat -c %s "$file" 2> /dev/null || echo -1)
        if [[ $size != "${file_sizes[$file]:-}" ]]; then
            file_sizes[$file]=$size
            grew=0
        fi
    done
    return $grew
}

gone() { ! kill -0 "$1" 2> /dev/null; }

# stop_process PID NAME: ends the process and waits until it has gone; one that
# ignores SIGTERM is killed.
stop_process() {
    local pid=$1 name=$2
    kill "$pid" 2> /dev/null || true
    if ! wait_pid='' wait_progress='' wait_for gone "$pid"; then
        echo "$name ($pid) did not stop on SIGTERM; killing it" >&2
        kill -KILL "$pid" 2> /dev/null || true
    fi
}

# window_of PID TITLE: the visible window whose title matches TITLE, of process
# PID or, with PID empty, of any process (Wine's windows belong to its own).
# xdotool's search takes a window matching any one condition unless told --all.
window_of() {
    local owner=()
    [[ -n $1 ]] && owner=(--pid "$1")
    xdotool search --all --onlyvisible "${owner[@]}" --name "$2" 2> /dev/null | head -n 1 || true
}

# wait_for_window [--any-owner] PID TITLE [PROGRESS]: waits, while PID runs, for
# its window (or, with --any-owner, any process's) and sets `window`; PROGRESS is
# wait_for's `wait_progress`, and the statuses are wait_for's.
wait_for_window() {
    local owner
    if [[ $1 == --any-owner ]]; then
        owner=
        shift
    else
        owner=$1
    fi
    window=
    window_found() {
        window=$(window_of "$owner" "$1")
        [[ -n $window ]]
    }
    wait_pid=$1 wait_progress=${3:-} wait_for window_found "$2"
}

# One Xvfb server in DIR. The server picks a free display itself (-displayfd), so
# parallel runs on one machine never race for a number. -noreset: by default the
# server resets whenever its last client disconnects, and a client connecting
# during that reset fails with "cannot open display"; in a test run short-lived
# clients (xdotool, a viewer) come and go all the time. DIR/runtime is a private
# runtime directory for the run's programs, as a desktop session gives each user:
# without one, GLFW 3.4's Wayland probe complains on standard error.
#   xvfb_start DIR [SCREEN]   writes DIR/display (e.g. ":5") and DIR/pid, makes
#   DIR/runtime; SCREEN is Xvfb's WxHxDEPTH, 1600x1200x24 unless given
xvfb_start() {
    local dir=$1 screen=${2:-1600x1200x24}
    need Xvfb setsid
    mkdir -p "$dir"
    mkdir -p -m 0700 "$dir/runtime"
    if [[ -f $dir/pid ]] && kill -0 "$(cat "$dir/pid")" 2> /dev/null; then
        return 0
    fi
    : > "$dir/displayfd"
    setsid Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp \
        > "$dir/xvfb.log" 2>&1 3> "$dir/displayfd" < /dev/null &
    echo $! > "$dir/pid"
    xvfb_displayed() { [[ -s $dir/displayfd ]]; }
    xvfb_log_grew() { file_grew "$dir/xvfb.log"; }
    if ! wait_pid=$! wait_progress=xvfb_log_grew wait_for xvfb_displayed; then
        echo "Xvfb did not start; see $dir/xvfb.log" >&2
        return 1
    fi
    echo ":$(tr -d '[:space:]' < "$dir/displayfd")" > "$dir/display"
}

# Waits until it has gone, display lock and socket with it, so that the next run
# starts on a clean slate.
xvfb_stop() {
    local dir=$1
    if [[ -f $dir/pid ]]; then
        stop_process "$(cat "$dir/pid")" Xvfb
        rm -f "$dir/pid" "$dir/display" "$dir/displayfd"
        rm -rf "$dir/runtime"
    fi
}

# openbox_start DIR DISPLAY: the window manager openbox on DISPLAY, with its own
# default settings whatever the user's (its configuration and cache in DIR), once
# it manages the screen; openbox_stop DIR ends it. Minimising a window is a window
# manager's work, and an Xvfb has none.
openbox_start() {
    local dir=$1 display=$2
    need openbox xprop setsid
    mkdir -p "$dir/config" "$dir/cache"
    DISPLAY=$display XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache \
        setsid openbox --sm-disable > "$dir/openbox.log" 2>&1 < /dev/null &
    echo $! > "$dir/openbox.pid"
    # A window manager names itself on a check window that the root points to; the
    # root's pointer alone may be left from one that has gone.
    openbox_managing() {
        local check
        check=$(DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '/window id/ { print $NF }')
        [[ -n $check ]] && DISPLAY=$display xprop -id "$check" _NET_WM_NAME 2> /dev/null | grep -q '"Openbox"'
    }
    openbox_log_grew() { file_grew "$dir/openbox.log"; }
    if ! wait_pid=$(cat "$dir/openbox.pid") wait_progress=openbox_log_grew wait_for openbox_managing; then
        echo "openbox did not start on $display; its log:" >&2
        cat "$dir/openbox.log" >&2
        openbox_stop "$dir"
        return 1
    fi
}

openbox_stop() {
    local dir=$1
    if [[ -f $dir/openbox.pid ]]; then
        stop_process "$(cat "$dir/openbox.pid")" openbox
        rm -f "$dir/openbox.pid"
    fi
}

# on_exit COMMAND...: runs COMMAND when the script (or the subshell that asked)
# exits, however it exits, after every command asked for later: what was started
# last is stopped first. The one EXIT trap of every script that sources this file;
# an action may set exit_status to make the script fail.
exit_actions=()
run_exit_actions() {
    exit_status=$?
    local i
    for ((i = ${#exit_actions[@]} - 1; i >= 0; --i)); do
        # A subshell inherits its parent's actions, which are not its own to run.
        if [[ ${exit_actions[i]%%:*} == "$BASHPID" ]]; then
            eval "${exit_actions[i]#*:}" || true
        fi
    done
    exit "$exit_status"
}
on_exit() {
    exit_actions+=("$BASHPID:$*")
    trap run_exit_actions EXIT
}

# build_benchmarks TARGET...: how every benchmark script starts: the tests' packages,
# the programs the scripts run, then TARGET... built in the default preset's tree
# (build/default). Leaves the script in the repository's root.
build_benchmarks() {
    cd "$(dirname "${BASH_SOURCE[0]}")/../.."
    ./scripts/install-deps.sh --tests
    need cmake nproc python3 Xvfb setsid "${bench_programs[@]}"
    cmake --preset default > /dev/null
    cmake --build build/default -j "$(nproc)" --target "$@"
}
bench_programs=()

# start_private_xvfb starts an Xvfb of the script's own and points DISPLAY (and
# TELLUVANE_XVFB_DIR, for the test binaries) at it; stop_private_xvfb, which runs
# on exit (on_exit), stops it. llvmpipe offers OpenGL 4.5; the override makes it
# offer the 4.6 core context the viewer asks for.
#   start_private_xvfb [SCREEN]   SCREEN as xvfb_start takes it
stop_private_xvfb() {
    if [[ -n ${xvfb_dir:-} ]]; then
        xvfb_stop "$xvfb_dir"
        rm -rf "$xvfb_dir"
        xvfb_dir=
    fi
}

start_private_xvfb() {
    xvfb_dir=$(mktemp -d)
    on_exit stop_private_xvfb
    xvfb_start "$xvfb_dir" "${1:-}" || exit 1
    DISPLAY=$(cat "$xvfb_dir/display")
    export DISPLAY TELLUVANE_XVFB_DIR=$xvfb_dir
    export "${llvmpipe_settings[@]}"
    # A desktop session's own runtime directory is kept; without one, the server's.
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$xvfb_dir/runtime}
}

# Mesa's two software drivers as the runs use them (scripts/lib/mesa-settings):
# llvmpipe_settings, the override to 4.6, which the private Xvfb, the run script and
# the Windows leg export; zink_settings, the same with Zink's own, as the zink test
# run has them. mesa_gives reads both by name.
mesa_settings_file=$(dirname "${BASH_SOURCE[0]}")/mesa-settings
mapfile -t llvmpipe_settings < <(awk '$1 == "llvmpipe" { print $2 }' "$mesa_settings_file")
mapfile -t zink_settings < <(awk '$1 == "llvmpipe" || $1 == "zink" { print $2 }' "$mesa_settings_file")
if ((${#llvmpipe_settings[@]} == 0)); then
    echo "No llvmpipe settings in $mesa_settings_file" >&2
    exit 1
fi

# mesa_gives DRIVER (llvmpipe or zink): true when Mesa, with that driver's
# settings, renders on $DISPLAY with it in a 4.6 core profile. Mesa falls back on
# llvmpipe quietly when Zink cannot start, hence the check. glx_info keeps
# glxinfo -B's report and glx_renderer the renderer's name.
mesa_gives() {
    local -n settings=$1_settings
    glx_info=$(env "${settings[@]}" glxinfo -B 2>&1) || true
    glx_renderer=$(sed -n 's/^OpenGL renderer string: //p' <<< "$glx_info")
    [[ $glx_renderer == "$1"* ]] && grep -q '^OpenGL core profile version string: 4\.6' <<< "$glx_info"
}
