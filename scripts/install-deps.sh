#!/usr/bin/env bash
# Installs the Debian packages the viewer needs; with --tests, also those of the
# test suite and benchmarks; with --package, only those that build the viewer and
# make its Debian package; with --web, those that build the browser version; with
# --web-tests, also those that test it in Chromium; with --windows, those that
# cross-build the Windows zip.
# Installs only what is missing. Works on Debian 12 and 13: where a package name
# carries a version, it is the one this release offers.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lib/common.sh"
need dpkg-query apt-get apt-cache

# One set a run; a flag it does not know must not quietly install the base set.
case "$#:${1:-}" in
0: | 1:--tests | 1:--package | 1:--web | 1:--web-tests | 1:--windows) ;;
*)
    echo "usage: $(basename "$0") [--tests | --package | --web | --web-tests | --windows]" >&2
    exit 2
    ;;
esac

# What builds the viewer; the rest runs it, on a virtual screen where there is no display.
build=(build-essential cmake pkg-config python3-glad libglfw3-dev libimgui-dev libglm-dev libgl-dev)
packages=("${build[@]}" libgl1-mesa-dri xvfb xauth xdotool imagemagick mesa-utils)
if [[ ${1:-} == --tests ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev glslang-tools clang valgrind x11-xserver-utils)
    # A window manager to minimise the viewer's window, its state read with xprop and
    # its close button pressed with wmctrl.
    packages+=(openbox x11-utils wmctrl)
    # Mesa's OpenGL over Vulkan (Zink, on the lavapipe software driver) for the zink
    # test run, which is Debian 13's alone.
    if [[ $(. /etc/os-release && echo "${VERSION_CODENAME:-}") != bookworm ]]; then
        packages+=(mesa-vulkan-drivers)
    fi
fi
# Debian 13's GLFW also runs on Wayland, where a compositor that leaves the window's
# title bar to the program (GNOME's) needs a libdecor plugin to draw one; the cairo
# one is the lightest. Its tests run the viewer under a headless compositor, typed
# into through VNC.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [[ $release != bookworm ]]; then
    packages+=(libdecor-0-plugin-1-cairo)
    if [[ ${1:-} == --tests ]]; then
        packages+=(sway wayvnc vncdotool wlrctl grim)
    fi
fi
# The package is built, never run, here.
if [[ ${1:-} == --package ]]; then
    packages=("${build[@]}" dpkg-dev file)
fi
if [[ ${1:-} == --web || ${1:-} == --web-tests ]]; then
    packages=(emscripten nodejs cmake make dpkg-dev libglm-dev python3)
fi
if [[ ${1:-} == --windows ]]; then
    packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake make dpkg-dev python3-glad libglm-dev
              glslang-tools)
fi
if [[ ${1:-} == --web-tests ]]; then
    # ps: a stalled page's report lists what Chromium's processes were doing.
    packages+=(chromium procps)
    # A node from elsewhere (NodeSource's nodejs package) brings its own npm, which
    # Debian's npm package would conflict with.
    if ! command -v npm > /dev/null; then
        packages+=(npm)
    fi
fi

# The sanitizer runtimes for clang are packaged per clang major version: take the
# one that matches the clang this release installs.
if [[ ${1:-} == --tests ]]; then
    clang_depends() {
        if installed clang; then
            dpkg-query -W -f='${Depends}' clang
        else
            apt-cache depends clang 2> /dev/null | sed -n 's/^ *Depends: //p'
        fi
    }
    if ! installed clang; then
        # apt-cache needs the package lists.
        mapfile -t missing < <(not_installed "${packages[@]}")
        require_installer "${missing[@]}"
        apt_update_once
    fi
    clang_major=$(clang_depends | grep -o 'clang-[0-9]\+' | head -n 1 | cut -d- -f2)
    if [[ -z $clang_major ]]; then
        echo "Cannot tell which clang this release installs (apt-cache depends clang)." >&2
        exit 1
    fi
    packages+=("libclang-rt-$clang_major-dev")
fi

install_missing "${packages[@]}"
