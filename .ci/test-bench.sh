#!/usr/bin/env bash
# CI: a new user's first two commands in a fresh clone of the committed tree: the
# viewer's run command (headless here), then the benchmarks', which must build and
# run in the build the first one configured without the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clone=$root/build/fresh-clone

source "$root/scripts/lib/common.sh"
need git

if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
    echo "Note: uncommitted changes in $root are not part of this run."
fi
rm -rf "$clone"
git clone -q "$root" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
cd "$clone"

SECONDS=0
env -u DISPLAY -u WAYLAND_DISPLAY ./scripts/run-viewer.sh
echo "run-viewer.sh in a fresh clone: ${SECONDS} s"
SECONDS=0
./scripts/run-bench.sh
echo "run-bench.sh after it: ${SECONDS} s"
