#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: plainly (the mesh and
# camera tests also under valgrind), then under the address, undefined-behaviour
# and leak sanitizers; then fuzzes the sphere mesh for a minute; then builds the
# browser version and tests it in headless Chromium. GL and end-to-end
# tests run under one Xvfb server that each run starts itself. Each run is one of
# CMakePresets.json's workflows.
# TELLUVANE_TEST_LEGS="plain asan fuzz web" (the default) picks which of the four
# run (web: the browser version in headless Chromium);
# opt-in legs: zink (the plain suite again on Mesa's OpenGL over Vulkan) and
# wayland (the end-to-end tests with the viewer as a Wayland client), both after the
# plain run and in its build, on Debian 13.
# TELLUVANE_WERROR=ON in the environment treats warnings as errors, as CI does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
legs=" ${TELLUVANE_TEST_LEGS:-plain asan fuzz web} "

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/lib/common.sh"
need cmake ctest nproc
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
CTEST_PARALLEL_LEVEL=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
cd "$root"
leg() {
    if [[ $legs == *" $1 "* ]]; then
        return 0
    fi
    echo "Skipping the $1 run (TELLUVANE_TEST_LEGS=${TELLUVANE_TEST_LEGS:-})."
    return 1
}
workflow() {
    cmake --workflow --preset "$1"
}

if leg plain; then
    workflow default
fi

# The plain suite again on a second OpenGL driver: Zink over the lavapipe Vulkan
# driver, which offers 4.6 itself.
if leg zink; then
    need glxinfo Xvfb setsid
    info=$(
        start_private_xvfb
        mesa_gives zink || { echo "$glx_info"; exit 1; }
        grep '^OpenGL renderer string' <<< "$glx_info"
    ) || {
        echo "The zink run needs Mesa's Zink with a 4.6 core profile (mesa-vulkan-drivers); glxinfo -B says:" >&2
        echo "$info" >&2
        exit 1
    }
    echo "$info"
    zink_started=$SECONDS
    workflow zink
    echo "The suite on Zink took $((SECONDS - zink_started)) s."
fi

# The viewer as a Wayland client of a headless compositor that the run starts itself.
if leg wayland; then
    need sway wayvnc wlrctl grim vncdo
    workflow wayland
fi

# The whole suite again with address, undefined-behaviour and leak checking.
if leg asan; then
    workflow asan
fi

# The sphere mesh under libFuzzer for a bounded time, seeded from tests/fuzz/corpus.
if leg fuzz; then
    workflow fuzz
fi

# The browser version, built with Emscripten, in Debian's headless Chromium. Its
# tests are a project of their own (tests/web), so that building the page needs no
# browser.
if leg web; then
    "$root/scripts/install-deps.sh" --web-tests
    "$root/scripts/build-web.sh"
    (cd "$root/tests/web" && cmake --workflow --preset web)
fi
