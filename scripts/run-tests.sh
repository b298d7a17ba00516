#!/usr/bin/env bash
# Builds everything and runs the whole test suite; GL and end-to-end tests run
# under one Xvfb server that the suite starts itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" --tests
werror=OFF
if [[ -n ${CI:-} ]]; then
    werror=ON
fi
cd "$root"
cmake --preset default -DTELLUVANE_WERROR=$werror > /dev/null
cmake --build "$root/build/default" -j "$(nproc)"
ctest --preset default -j "$(nproc)"
