#!/usr/bin/env bash
# Runs the README's test command, then its run command, in a fresh minimal Debian 13
# (trixie) root where nothing was installed before it, as root with no display, the
# way CI runs them on Debian 12, then makes the Debian package there. Needs root
# (debootstrap, mounts, chroot). Copies the viewer's screenshot and console log and
# the package out of the root.
#   test-debian13.sh [--dir DIR] [--legs "plain zink wayland web asan fuzz"]
# DIR (default build/debian13) belongs to this script: the root is made in DIR/root
# and replaced on every run. --legs picks the test runs (those of run-tests.sh;
# "zink" and "wayland" run only here). The default leaves out the sanitizer and
# fuzz runs, whose findings do not depend on the release and which CI runs on
# Debian 12. It keeps "web", the browser version in Chromium: this release's
# Emscripten (3.1.69, against Debian 12's 3.1.6) brings a GLFW of its own, which
# once measured the pointer in other units than the page.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$repo/build/debian13
legs="plain zink wayland web"
while (($# > 0)); do
    case "$1" in
    --dir) dir=${2:?--dir needs a directory}; shift 2 ;;
    --legs) legs=${2:?--legs needs a list}; shift 2 ;;
    *) echo "usage: $0 [--dir DIR] [--legs \"plain zink wayland asan fuzz web\"]" >&2; exit 2 ;;
    esac
done
source "$repo/scripts/lib/common.sh"
source "$repo/.ci/debian-root.sh"
check_root_tools
release=trixie
lock_root_dir
make_root "$release"

checkout=/work/telluvane
clone_checkout "$checkout"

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
# Nothing is installed before the test command: like every user command it
# installs what it needs itself, over the network, so it keeps the machine's. Its
# X servers pick a display free on both sides (-displayfd) and its harness refuses
# any other display. The run command after it needs nothing new, so it gets a
# network namespace of its own: X servers also listen on abstract sockets, which
# belong to the network namespace, not to the file system.
echo "Root ready after $(elapsed). Running ./scripts/run-tests.sh in the root."
inside ./scripts/run-tests.sh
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
inside ./scripts/package-deb.sh
rm -f "$dir"/telluvane_*.deb
cp "$root$checkout"/build/package/telluvane_*.deb "$dir/"

screenshot=$root$checkout/build/viewer/telluvane-screenshot.png
if [[ ! -s $screenshot ]]; then
    echo "run-viewer.sh made no screenshot." >&2
    exit 1
fi
cp "$screenshot" "$dir/telluvane-screenshot.png"
cp "$root$checkout/build/viewer/telluvane-console.txt" "$dir/telluvane-console.txt"
echo "Debian 13 run passed in $(elapsed)."
echo "Screenshot: $dir/telluvane-screenshot.png"
echo "Package: $(ls "$dir"/telluvane_*.deb)"
