#!/usr/bin/env bash
# Runs the README's test command, then its run command, in a fresh minimal Debian 13
# (trixie) root, as root with no display, the way CI runs them on Debian 12, then
# makes the Debian package there. Needs root (debootstrap, mounts, chroot). Copies
# the viewer's screenshot and console log and the package out of the root.
#   test-debian13.sh [--dir DIR] [--legs "plain zink wayland asan fuzz web"]
# DIR (default build/debian13) belongs to this script: the root is made in DIR/root
# and replaced on every run. --legs picks the test runs (those of run-tests.sh;
# "zink" and "wayland" run only here). The default leaves out "web", the browser
# version in Chromium, which CI runs on Debian 12 only, for time.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$repo/build/debian13
legs="plain zink wayland asan fuzz"
while (($# > 0)); do
    case "$1" in
    --dir) dir=${2:?--dir needs a directory}; shift 2 ;;
    --legs) legs=${2:?--legs needs a list}; shift 2 ;;
    *) echo "usage: $0 [--dir DIR] [--legs \"plain zink wayland asan fuzz web\"]" >&2; exit 2 ;;
    esac
done
source "$repo/scripts/lib/common.sh"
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
provide "${tools[@]}"
release=trixie
source "$repo/.ci/debian-root.sh"
lock_root_dir
make_root "$release"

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

mount_root

# inside COMMAND [WRAPPER...]: runs COMMAND in the checkout inside the root, as root
# with a clean environment, under WRAPPER when given.
web=false
if [[ " $legs " == *" web "* ]]; then
    web=true
    legs=$(echo " $legs " | sed 's/ web / /g')
fi
root_env=(TELLUVANE_WERROR=ON TELLUVANE_TEST_LEGS="$legs")
inside() {
    local command=$1
    shift
    in_root "cd $checkout && $command" "$@"
}
# The packages come first, over the network. The runs then get a network namespace
# of their own: X servers also listen on abstract sockets, which belong to the
# network namespace, not to the file system, so without one a test in the root
# could reach an X server of this machine's (and type into it) or the other way round.
echo "Root ready after $(elapsed); installing the packages in it."
inside "./scripts/install-deps.sh --tests && ./scripts/install-deps.sh --package"
echo "Packages installed after $(elapsed). Running ./scripts/run-tests.sh in the root."
inside ./scripts/run-tests.sh unshare --net
if $web; then
    # The browser leg installs its packages and npm's as it goes, so it keeps the
    # machine's network; Chromium and the page's server use loopback only. Node
    # trusts the machine's certificate authorities too, which may include a proxy's.
    echo "Tests passed after $(elapsed). Running the browser tests in the root."
    trust=
    if [[ -f /etc/ssl/certs/ca-certificates.crt ]]; then
        cp /etc/ssl/certs/ca-certificates.crt "$root/etc/telluvane-machine-ca.crt"
        trust=NODE_EXTRA_CA_CERTS=/etc/telluvane-machine-ca.crt
    fi
    inside "$trust TELLUVANE_TEST_LEGS=web ./scripts/run-tests.sh"
fi
echo "Tests passed after $(elapsed). Running ./scripts/run-viewer.sh in the root."
inside ./scripts/run-viewer.sh unshare --net
echo "Viewer ran after $(elapsed). Running ./scripts/package-deb.sh in the root."
inside ./scripts/package-deb.sh unshare --net
rm -f "$dir"/telluvane_*.deb
cp "$root$checkout"/build/package/telluvane_*.deb "$dir/"

screenshot=$root$checkout/build/default/telluvane-screenshot.png
if [[ ! -s $screenshot ]]; then
    echo "run-viewer.sh made no screenshot." >&2
    exit 1
fi
cp "$screenshot" "$dir/telluvane-screenshot.png"
cp "$root$checkout/build/default/telluvane-console.txt" "$dir/telluvane-console.txt"
echo "Debian 13 run passed in $(elapsed)."
echo "Screenshot: $dir/telluvane-screenshot.png"
echo "Package: $(ls "$dir"/telluvane_*.deb)"
