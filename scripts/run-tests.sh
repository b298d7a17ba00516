#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: plainly (the mesh and
# camera tests also under valgrind), then under the address, undefined-behaviour
# and leak sanitizers; then fuzzes the sphere mesh for a minute. GL and end-to-end
# tests run under one Xvfb server that each run starts itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" --tests
werror=OFF
if [[ -n ${CI:-} ]]; then
    werror=ON
fi
cd "$root"
cmake --preset default -DTELLUVANE_TESTS=ON -DTELLUVANE_BENCH=ON -DTELLUVANE_WERROR=$werror > /dev/null
cmake --build "$root/build/default" -j "$(nproc)"
ctest --preset default -j "$(nproc)"

# The whole suite again with address, undefined-behaviour and leak checking.
cmake --preset asan -DTELLUVANE_WERROR=$werror > /dev/null
cmake --build "$root/build/asan" -j "$(nproc)"
ctest --preset asan -j "$(nproc)"

# The sphere mesh under libFuzzer for a bounded time, seeded from tests/fuzz/corpus.
cmake --preset fuzz -DTELLUVANE_WERROR=$werror > /dev/null
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
