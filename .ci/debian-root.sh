# shellcheck shell=bash
# Sourced by the scripts that work in a fresh minimal Debian root (test-debian13.sh,
# test-package.sh, test-user-commands.sh). Needs root. The sourcing script sets
# `dir` (where the lock and logs go, and the root as DIR/root, which belongs to it)
# and `repo` (the checkout clone_checkout clones), then calls lock_root_dir,
# make_root RELEASE and mount_root; everything mounted is unmounted however the
# script ends, through the exit action set here (on_exit of scripts/lib/common.sh,
# which the sourcing script sources first). Sourcing it does no work, so that
# check_root_tools can come first.
dir=$(realpath -m "$dir")
root=$dir/root
started=$SECONDS
# check_root_tools [PROGRAM...]: before any work, the programs making a root needs
# (and those given) or a line naming the missing ones, and root; then debootstrap,
# and git where the checkout is a clone, installed if missing. A source tree without
# .git (an unpacked archive, a copy) is copied into the root instead.
check_root_tools() {
    need chroot unshare mount umount flock awk apt-get apt-config tar "$@"
    if ((EUID != 0)); then
        echo "Run this as root: it makes a Debian root with debootstrap and mounts into it." >&2
        exit 1
    fi
    local tools=(debootstrap)
    if [[ -e $repo/.git ]]; then
        tools+=(git)
    fi
    provide "${tools[@]}"
}

# elapsed_since SECONDS: the time since that value of $SECONDS; elapsed: since the start.
elapsed_since() {
    echo "$(((SECONDS - $1) / 60)) min $(((SECONDS - $1) % 60)) s"
}
elapsed() {
    elapsed_since "$started"
}

# Mount points under the root, deepest first.
mounts_under_root() {
    awk -v prefix="$root/" 'index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# The processes whose root is the root, one pid a line.
processes_in_root() {
    local pid
    for pid in /proc/[0-9]*; do
        if [[ $(readlink "$pid/root" 2> /dev/null) == "$root" ]]; then
            echo "${pid#/proc/}"
        fi
    done
}

# Ends what still runs inside the root (a test's Xvfb, say), so its mounts can go.
stop_processes_in_root() {
    local signal pids
    for signal in TERM KILL; do
        mapfile -t pids < <(processes_in_root)
        ((${#pids[@]} > 0)) || return 0
        kill "-$signal" "${pids[@]}" 2> /dev/null || true
        sleep 2
    done
}

unmount_root() {
    local target
    stop_processes_in_root
    for target in $(mounts_under_root); do
        umount "$target" || echo "Could not unmount $target" >&2
    done
}

# Long steps run in the background and are waited for, so that an interrupt reaches
# the trap at once; the trap then ends the step first.
child=
run_step() {
    local status=0
    "$@" &
    child=$!
    wait "$child" || status=$?
    child=
    return "$status"
}

cleanup() {
    trap - INT TERM
    if [[ -n $child ]]; then
        kill -TERM "$child" 2> /dev/null || true
        wait "$child" 2> /dev/null || true
    fi
    if [[ -d $root ]]; then
        unmount_root
    fi
    if [[ -n $(mounts_under_root) ]]; then
        echo "Still mounted under $root:" >&2
        mounts_under_root >&2
        exit_status=1
    fi
}

# One run at a time per directory; the lock goes with the script.
lock_root_dir() {
    mkdir -p "$dir"
    exec 9> "$dir/lock"
    if ! flock -n 9; then
        echo "Another run is using $dir." >&2
        exit 1
    fi
    on_exit cleanup
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# make_root RELEASE: a fresh minbase root of that release in $root, from the same
# archive and with the same apt settings (proxy, validity checks) as this machine.
make_root() {
    local release=$1 host_release mirror security proxy=
    remove_root
    host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(root_uri_for "$host_release")
    security=$(root_uri_for "$host_release-security")
    mirror=${mirror:-http://deb.debian.org/debian/}
    security=${security:-http://deb.debian.org/debian-security/}
    eval "$(apt-config shell proxy Acquire::http::Proxy)"
    if [[ -n $proxy ]]; then
        export http_proxy=$proxy
    fi
    echo "Making a minimal Debian $release root in $root from $mirror"
    run_step debootstrap --variant=minbase "$release" "$root" "$mirror" > "$dir/debootstrap.log" 2>&1 || {
        tail -n 20 "$dir/debootstrap.log" >&2
        exit 1
    }
    cat > "$root/etc/apt/sources.list" << SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
    apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date|Retries) ' \
        > "$root/etc/apt/apt.conf.d/90host" || true
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# A root goes only once nothing runs in it and nothing is mounted under it any more.
remove_root() {
    [[ -e $root ]] || return 0
    unmount_root
    if [[ -n $(mounts_under_root) ]]; then
        echo "Not removing $root: something is still mounted under it." >&2
        exit 1
    fi
    rm -rf --one-file-system "$root"
}

# clone_checkout PATH: the committed state of the checkout $repo, as CI's clone has
# it, at PATH inside the root; a tree without .git as it stands, without its build
# directory. Not under /root (mode 0700): some tests run the viewer as an
# unprivileged user.
# shellcheck disable=SC2154 # repo is the sourcing script's
clone_checkout() {
    local path=$1
    if [[ -e $repo/.git ]]; then
        if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
            echo "Note: uncommitted changes in $repo are not part of this run."
        fi
        git clone -q "$repo" "$root$path"
        git -C "$root$path" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
    else
        echo "No .git in $repo: copying the tree as it stands (without build/)."
        mkdir -p "$root$path"
        tar -C "$repo" --exclude=./build -cf - . | tar -C "$root$path" -xf -
    fi
}

# judge_run_viewer SCREENSHOT CONSOLE: what start-viewer.sh left, paths inside the
# root, judged there: no shader error in the console, and the glowing sun, flown back
# to, fills the middle of the picture. Prints that middle's mean brightness; on a
# fault, says why on standard error and returns 1.
judge_run_viewer() {
    local screenshot=$1 console=$2 middle
    if grep -q 'ERROR::SHADER' "$root$console"; then
        echo "Shader errors in the console ($console)." >&2
        return 1
    fi
    middle=$(in_root "convert $screenshot -gravity center -crop 100x100+0+0 -format '%[fx:mean]' info:")
    if ! awk -v m="$middle" 'BEGIN { exit !(m > 0.5) }'; then
        echo "The screenshot's middle is dark (mean $middle): no sun." >&2
        return 1
    fi
    echo "$middle"
}

root_uri_for() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2> /dev/null |
        awk -v release="$1" '$2 == release { print $1; exit }'
}

# Bind mounts are made private at once, so that nothing mounted or unmounted
# under them reaches this machine's own /dev.
mount_root() {
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --make-private "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount --make-private "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
}

# The certificate authorities this machine trusts (a proxy's among them), as it
# was given them: its system store and the file in NODE_EXTRA_CA_CERTS, copied into
# the root as one file for node, the one client there that does not read the
# root's own store alone. Prints the NODE_EXTRA_CA_CERTS word to pass in, or
# nothing when the machine has neither.
machine_trust_in_root() {
    local inside=/etc/telluvane-machine-ca.crt file given=()
    for file in /etc/ssl/certs/ca-certificates.crt "${NODE_EXTRA_CA_CERTS:-}"; do
        if [[ -n $file && -r $file ]]; then
            given+=("$file")
        fi
    done
    ((${#given[@]} > 0)) || return 0
    cat "${given[@]}" > "$root$inside"
    echo "NODE_EXTRA_CA_CERTS=$inside"
}

# in_root COMMAND [WRAPPER...]: runs the bash COMMAND inside the root, as root with
# a clean environment (plus the machine's trust and the NAME=VALUE words in the
# array root_env), under WRAPPER when given. X servers also listen on abstract
# sockets, which belong to the network namespace, not to the file system: steps
# that start one run under `unshare --net`, so that they and this machine's X
# servers never meet.
root_env=()
in_root() {
    local command=$1 trust
    shift
    trust=$(machine_trust_in_root)
    run_step "$@" chroot "$root" /usr/bin/env -i HOME=/root \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 ${trust:+"$trust"} \
        "${root_env[@]}" /bin/bash -c "$command" < /dev/null
}
