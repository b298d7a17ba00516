#!/usr/bin/env bash
# Runs the README's test command, then its run command, in a fresh minimal Debian 13
# (trixie) root, as root with no display, the way CI runs them on Debian 12. Needs
# root (debootstrap, mounts, chroot). Copies the viewer's screenshot and console
# log out of the root.
#   test-debian13.sh [--dir DIR] [--legs "plain asan fuzz"]
# DIR (default build/debian13) belongs to this script: the root is made in DIR/root
# and replaced on every run. --legs runs only some of the three test runs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$repo/build/debian13
legs="plain asan fuzz"
while (($# > 0)); do
    case "$1" in
    --dir) dir=${2:?--dir needs a directory}; shift 2 ;;
    --legs) legs=${2:?--legs needs a list}; shift 2 ;;
    *) echo "usage: $0 [--dir DIR] [--legs \"plain asan fuzz\"]" >&2; exit 2 ;;
    esac
done
source "$repo/scripts/need.sh"
need chroot unshare mount umount flock awk apt-get apt-config tar
if ((EUID != 0)); then
    echo "Run this as root: it makes a Debian root with debootstrap and mounts into it." >&2
    exit 1
fi
# A checkout is cloned into the root; a source tree without .git (an unpacked
# archive, a copy) is copied instead.
tools=(debootstrap)
if [[ -e $repo/.git ]]; then
    tools+=(git)
fi
missing=()
for tool in "${tools[@]}"; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
    need "${tools[@]}"
fi
release=trixie
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
root=$dir/root
started=$SECONDS
elapsed() {
    echo "$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
}

exec 9> "$dir/lock"
if ! flock -n 9; then
    echo "Another run is using $dir." >&2
    exit 1
fi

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
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A leftover root goes only once nothing is mounted under it any more.
if [[ -e $root ]]; then
    unmount_root
    if [[ -n $(mounts_under_root) ]]; then
        echo "Not removing $root: something is still mounted under it." >&2
        exit 1
    fi
    rm -rf --one-file-system "$root"
fi

# The same archive and apt settings (proxy, validity checks) as this machine.
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
uri_for() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2> /dev/null |
        awk -v release="$1" '$2 == release { print $1; exit }'
}
mirror=$(uri_for "$host_release")
security=$(uri_for "$host_release-security")
mirror=${mirror:-http://deb.debian.org/debian/}
security=${security:-http://deb.debian.org/debian-security/}
proxy=
eval "$(apt-config shell proxy Acquire::http::Proxy)"
if [[ -n $proxy ]]; then
    export http_proxy=$proxy
fi

echo "Making a minimal Debian 13 root in $root from $mirror"
run_step debootstrap --variant=minbase "$release" "$root" "$mirror" > "$dir/debootstrap.log" 2>&1 || {
    tail -n 20 "$dir/debootstrap.log" >&2
    exit 1
}

cat > "$root/etc/apt/sources.list" << EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
EOF
apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date|Retries) ' \
    > "$root/etc/apt/apt.conf.d/90host" || true
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The committed state of this checkout, as CI's clone has it; a tree without .git
# as it stands, without its build directory. Not under /root (mode 0700): some
# tests run the viewer as an unprivileged user.
checkout=/work/telluvane
if [[ -e $repo/.git ]]; then
    if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
        echo "Note: uncommitted changes in $repo are not part of this run."
    fi
    git clone -q "$repo" "$root$checkout"
    git -C "$root$checkout" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
else
    echo "No .git in $repo: copying the tree as it stands (without build/)."
    mkdir -p "$root$checkout"
    tar -C "$repo" --exclude=./build -cf - . | tar -C "$root$checkout" -xf -
fi

# Bind mounts are made private at once, so that nothing mounted or unmounted
# under them reaches this machine's own /dev.
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --make-private "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --make-private "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"

# inside COMMAND [WRAPPER...]: runs COMMAND in the checkout inside the root, as root
# with a clean environment, under WRAPPER when given.
inside() {
    local command=$1
    shift
    run_step "$@" chroot "$root" /usr/bin/env -i HOME=/root \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI=true \
        TELLUVANE_TEST_LEGS="$legs" /bin/bash -c "cd $checkout && $command" < /dev/null
}
# The packages come first, over the network. The runs then get a network namespace
# of their own: X servers also listen on abstract sockets, which belong to the
# network namespace, not to the file system, so without one a test in the root
# could reach an X server of this machine's (and type into it) or the other way round.
echo "Root ready after $(elapsed); installing the packages in it."
inside "./scripts/install-deps.sh --tests"
echo "Packages installed after $(elapsed). Running ./scripts/run-tests.sh in the root."
inside ./scripts/run-tests.sh unshare --net
echo "Tests passed after $(elapsed). Running ./scripts/run-viewer.sh in the root."
inside ./scripts/run-viewer.sh unshare --net

screenshot=$root$checkout/build/default/telluvane-screenshot.png
if [[ ! -s $screenshot ]]; then
    echo "run-viewer.sh made no screenshot." >&2
    exit 1
fi
cp "$screenshot" "$dir/telluvane-screenshot.png"
cp "$root$checkout/build/default/telluvane-console.txt" "$dir/telluvane-console.txt"
echo "Debian 13 run passed in $(elapsed)."
echo "Screenshot: $dir/telluvane-screenshot.png"
