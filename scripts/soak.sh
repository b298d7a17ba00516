#!/usr/bin/env bash
# Long soak of the real viewer: random keys, mouse motion, wheel steps and Tab
# presses for many frames (2000 unless given), checking for GL errors, crashes and
# resident-memory growth. Builds the default preset first; runs under its own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default
frames=${1:-2000}

"$root/scripts/install-deps.sh" --tests
cd "$root"
cmake --preset default -DTELLUVANE_TESTS=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target telluvane swap_counter robustness_e2e_tests

xvfb_dir=$(mktemp -d)
trap '"$root/scripts/xvfb.sh" stop "$xvfb_dir"; rm -rf "$xvfb_dir"' EXIT
"$root/scripts/xvfb.sh" start "$xvfb_dir"
cd "$build/tests/robustness"
TELLUVANE_XVFB_DIR=$xvfb_dir TELLUVANE_SOAK_FRAMES=$frames \
    MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460 \
    ./robustness_e2e_tests --gtest_filter='Soak.*'
