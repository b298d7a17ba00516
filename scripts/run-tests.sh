#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: plainly (the mesh and
# camera tests also under valgrind), then under the address, undefined-behaviour
# and leak sanitizers; then fuzzes the sphere mesh for a minute. GL and end-to-end
# tests run under one Xvfb server that each run starts itself.
# TELLUVANE_TEST_LEGS="plain asan fuzz" (the default) picks which of the three run;
# "wayland" (Debian 13, opt-in) adds the end-to-end tests with the viewer as a
# Wayland client, after the plain run and in its build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
legs=" ${TELLUVANE_TEST_LEGS:-plain asan fuzz} "

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/need.sh"
need cmake ctest nproc
werror=OFF
if [[ -n ${CI:-} ]]; then
    werror=ON
fi
cd "$root"
leg() {
    if [[ $legs == *" $1 "* ]]; then
        return 0
    fi
    echo "Skipping the $1 run (TELLUVANE_TEST_LEGS=${TELLUVANE_TEST_LEGS:-})."
    return 1
}

if leg plain; then
    cmake --preset default -DTELLUVANE_TESTS=ON -DTELLUVANE_BENCH=ON -DTELLUVANE_WERROR=$werror > /dev/null
    cmake --build "$root/build/default" -j "$(nproc)"
    ctest --preset default -j "$(nproc)"
fi

# The viewer as a Wayland client of a headless compositor that the run starts itself.
if leg wayland; then
    need sway wayvnc wlrctl grim vncdo
    cmake --preset default -DTELLUVANE_TESTS=ON -DTELLUVANE_BENCH=ON -DTELLUVANE_WERROR=$werror > /dev/null
    cmake --build "$root/build/default" -j "$(nproc)" --target wayland_e2e_tests
    ctest --preset wayland
fi

# The whole suite again with address, undefined-behaviour and leak checking.
if leg asan; then
    cmake --preset asan -DTELLUVANE_WERROR=$werror > /dev/null
    cmake --build "$root/build/asan" -j "$(nproc)"
    ctest --preset asan -j "$(nproc)"
fi

# The sphere mesh under libFuzzer for a bounded time, seeded from tests/fuzz/corpus.
if leg fuzz; then
    cmake --preset fuzz -DTELLUVANE_WERROR=$werror > /dev/null
    cmake --build --preset fuzz -j "$(nproc)"
    ctest --preset fuzz
fi
