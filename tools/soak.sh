#!/usr/bin/env bash
# Long soak of the real viewer: random keys, mouse motion, wheel steps and Tab
# presses for many frames (2000 unless given), checking for GL errors, crashes and
# resident-memory growth. Builds the default preset first; runs under its own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default
frames=${1:-2000}

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/lib/common.sh"
need cmake nproc Xvfb setsid xdotool
cd "$root"
cmake --preset default > /dev/null
cmake --build "$build" -j "$(nproc)" --target telluvane swap_counter robustness_e2e_tests

start_private_xvfb
cd "$build/tests/robustness"
TELLUVANE_SOAK_FRAMES=$frames ./robustness_e2e_tests --gtest_filter='Soak.*'
