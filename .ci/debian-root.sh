# shellcheck shell=bash
# Sourced by the scripts that work in a fresh minimal Debian root (test-debian13.sh,
# test-package.sh). Needs root. The sourcing script sets `dir` (where the lock and
# logs go, and the root as DIR/root, which belongs to it), then calls lock_root_dir,
# make_root RELEASE and mount_root; everything mounted is unmounted however the
# script ends, through the EXIT trap set here.
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
root=$dir/root
started=$SECONDS
elapsed() {
    echo "$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
}

# Mount points under the root, deepest first.
mounts_under_root() {
    awk -v prefix="$root/" 'index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Ends what still runs inside the root (a test's Xvfb, say), so its mounts can go.
stop_processes_in_root() {
    local signal pid found
    for signal in TERM KILL; do
        found=false
        for pid in /proc/[0-9]*; do
            if [[ $(readlink "$pid/root" 2> /dev/null) == "$root" ]]; then
                kill "-$signal" "${pid#/proc/}" 2> /dev/null || true
                found=true
            fi
        done
        $found || return 0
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
    local status=$?
    trap - EXIT INT TERM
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
        status=1
    fi
    exit "$status"
}

# One run at a time per directory; the lock goes with the script.
lock_root_dir() {
    mkdir -p "$dir"
    exec 9> "$dir/lock"
    if ! flock -n 9; then
        echo "Another run is using $dir." >&2
        exit 1
    fi
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# make_root RELEASE: a fresh minbase root of that release in $root, from the same
# archive and with the same apt settings (proxy, validity checks) as this machine.
make_root() {
    local release=$1 host_release mirror security proxy=
    # A leftover root goes only once nothing is mounted under it any more.
    if [[ -e $root ]]; then
        unmount_root
        if [[ -n $(mounts_under_root) ]]; then
            echo "Not removing $root: something is still mounted under it." >&2
            exit 1
        fi
        rm -rf --one-file-system "$root"
    fi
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

# in_root COMMAND [WRAPPER...]: runs the bash COMMAND inside the root, as root with
# a clean environment (plus the NAME=VALUE words in the array root_env), under
# WRAPPER when given. X servers also listen on abstract sockets, which belong to
# the network namespace, not to the file system: steps that start one run under
# `unshare --net`, so that they and this machine's X servers never meet.
root_env=()
in_root() {
    local command=$1
    shift
    run_step "$@" chroot "$root" /usr/bin/env -i HOME=/root \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "${root_env[@]}" \
        /bin/bash -c "$command" < /dev/null
}
