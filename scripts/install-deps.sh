#!/usr/bin/env bash
# Installs the Debian packages the viewer needs; with --tests, also those of the
# test suite and benchmarks. Installs only what is missing.
set -euo pipefail

packages=(build-essential cmake pkg-config python3-glad
          libglfw3-dev libimgui-dev libglm-dev libgl-dev libgl1-mesa-dri
          xvfb xauth xdotool imagemagick mesa-utils)
if [[ ${1:-} == --tests ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev glslang-tools clang libclang-rt-14-dev valgrind)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
