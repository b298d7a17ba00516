#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: plainly (the mesh and
# camera tests also under valgrind), then under the address, undefined-behaviour
# and leak sanitizers; then fuzzes the sphere mesh for a minute. GL and end-to-end
# tests run under one Xvfb server that each run starts itself.
# TELLUVANE_TEST_LEGS="plain asan fuzz" (the default) picks which of the three run;
# opt-in legs: zink (the plain suite again on Mesa's OpenGL over Vulkan) and
# wayland (the end-to-end tests with the viewer as a Wayland client), both after the
# plain run and in its build, on Debian 13.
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

# The plain suite again on a second OpenGL driver: Zink over the lavapipe Vulkan
# driver, which offers 4.6 itself. The leg first makes sure the driver really is Zink,
# since Mesa falls back on llvmpipe quietly when Zink cannot start.
if leg zink; then
    need glxinfo Xvfb setsid
    cmake --preset default -DTELLUVANE_TESTS=ON -DTELLUVANE_BENCH=ON -DTELLUVANE_WERROR=$werror > /dev/null
    cmake --build "$root/build/default" -j "$(nproc)"
    export MESA_LOADER_DRIVER_OVERRIDE=zink LIBGL_ALWAYS_SOFTWARE=1
    info=$(
        source "$root/scripts/private-xvfb.sh"
        start_private_xvfb
        unset MESA_GL_VERSION_OVERRIDE MESA_GLSL_VERSION_OVERRIDE
        glxinfo -B 2>&1
    ) || { echo "$info" >&2; exit 1; }
    if ! grep -q '^OpenGL renderer string: zink' <<< "$info" ||
        ! grep -q '^OpenGL core profile version string: 4\.6' <<< "$info"; then
        echo "The zink run needs Mesa's Zink with a 4.6 core profile (mesa-vulkan-drivers); glxinfo -B says:" >&2
        echo "$info" >&2
        exit 1
    fi
    grep '^OpenGL renderer string' <<< "$info"
    zink_started=$SECONDS
    ctest --preset default -j "$(nproc)"
    echo "The suite on Zink took $((SECONDS - zink_started)) s."
    unset MESA_LOADER_DRIVER_OVERRIDE LIBGL_ALWAYS_SOFTWARE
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
