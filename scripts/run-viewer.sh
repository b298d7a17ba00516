#!/usr/bin/env bash
# Builds and starts the viewer (see start-viewer.sh): on the desktop when there is
# one; otherwise under Xvfb, where it saves a screenshot and closes with Escape.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/viewer

"$root/scripts/install-deps.sh"
source "$root/scripts/lib/common.sh"
need cmake nproc
cd "$root"
cmake --preset viewer > /dev/null
cmake --build --preset viewer -j "$(nproc)"

exec "$root/scripts/start-viewer.sh" "$build/app/telluvane"
