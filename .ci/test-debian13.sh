#!/usr/bin/env bash
# Runs the README's test command in a fresh minimal Debian 13 (trixie) root where
# nothing was installed before it, as root with no display, the way CI runs it on
# Debian 12: every default leg of run-tests.sh, plus the Zink and Wayland legs,
# which run only here. The README's other commands run on Debian 13 in roots of
# their own (test-user-commands.sh trixie). Needs root (debootstrap, mounts, chroot).
#   test-debian13.sh [--dir DIR] [--legs "plain zink wayland asan fuzz web"]
# DIR (default build/debian13) belongs to this script: the root is made in DIR/root
# and replaced on every run; tools/in-debian-root.sh works in it afterwards. --legs
# picks the test runs (those of run-tests.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$repo/build/debian13
legs="plain zink wayland asan fuzz web"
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

# Nothing is installed before the test command: like every user command it
# installs what it needs itself, over the network (npm's packages too, trusting
# what this machine trusts), so it keeps the machine's. Its X servers pick a display
# free on both sides (-displayfd) and its harness refuses any other display.
echo "Root ready after $(elapsed). Running ./scripts/run-tests.sh in the root (legs: $legs)."
root_env=(TELLUVANE_WERROR=ON TELLUVANE_TEST_LEGS="$legs")
in_root "cd $checkout && ./scripts/run-tests.sh"
echo "Debian 13 tests passed in $(elapsed)."
