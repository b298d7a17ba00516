#!/usr/bin/env bash
# Cross-builds the Windows x86-64 viewer on Debian 12 or 13 with MinGW-w64 and
# packs it as build/windows/telluvane-windows-x86_64.zip: a folder telluvane/ with
# telluvane.exe (statically linked: it imports only Windows system DLLs), the
# shader files and README.txt. GLFW and GoogleTest are built from Debian 13's
# source packages into build/windows/prefix, where Dear ImGui's source package is
# unpacked for the viewer's build to compile; GLM's headers come from libglm-dev.
# The viewer is built by the preset `windows` in build/windows/build.
#   --tests   build by the preset `windows-tests` instead (build/windows/tests), with
#             the tests that need no GL (run them with ctest under Wine, see
#             .ci/test-windows.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/common.sh"
out=$root/build/windows
prefix=$out/prefix
src_release=trixie
tests=OFF
preset=windows
for arg in "$@"; do
    case $arg in
        --tests)
            tests=ON
            preset=windows-tests
            ;;
        *)
            echo "usage: $0 [--tests]" >&2
            exit 2
            ;;
    esac
done

ensure_deb_src "$src_release" g++-mingw-w64-x86-64-posix
"$root/scripts/install-deps.sh" --windows
need x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump cmake apt-get dpkg-source glad

jobs=$(nproc)
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
mkdir -p "$out"

dep_cmake() { # name source-dir cmake-options...
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$out/deps/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DTELLUVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" > "$out/deps/$name.log" 2>&1 &&
        cmake --build "$out/deps/$name" -j "$jobs" >> "$out/deps/$name.log" 2>&1 &&
        cmake --install "$out/deps/$name" >> "$out/deps/$name.log" 2>&1 || {
        tail -n 40 "$out/deps/$name.log" >&2
        echo "Building $name failed: $out/deps/$name.log" >&2
        exit 1
    }
}

# The dependencies, rebuilt whenever the release's source package versions change.
versions=$(for package in glfw3 imgui googletest; do
               version=$(source_version "$package" "$src_release") || exit 1
               echo "$package $version"
           done)
if [[ ! -f $prefix/versions.txt || ! -f $prefix/imgui/imgui.h ]] || [[ $(cat "$prefix/versions.txt") != "$versions" ]]; then
    echo "Building the dependencies from Debian $src_release's source packages:"
    echo "$versions" | sed 's/^/  /'
    rm -rf "$prefix" "$out/src" "$out/deps"
    mkdir -p "$out/src" "$out/deps" "$prefix"
    (cd "$out/src" && apt-get source -qq "glfw3/$src_release" "imgui/$src_release" "googletest/$src_release" \
        > "$out/deps/apt-get-source.log" 2>&1) || {
        cat "$out/deps/apt-get-source.log" >&2
        exit 1
    }
    glfw_src=$(echo "$out"/src/glfw3-*/)
    imgui_src=$(echo "$out"/src/imgui-*/)
    gtest_src=$(echo "$out"/src/googletest-*/)

    dep_cmake glfw "$glfw_src" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF

    # Dear ImGui has no build of its own: the viewer's build compiles its sources
    # (cmake/ImGui.cmake), as the browser build does.
    mv "$imgui_src" "$prefix/imgui"

    if [[ $tests == ON ]]; then
        dep_cmake googletest "$gtest_src" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    fi

    # GLM is headers only: the host's package, with its CMake package file.
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -r /usr/include/glm "$prefix/include/"
    cp -r /usr/share/cmake/glm "$prefix/share/cmake/"
    echo "$versions" > "$prefix/versions.txt"
elif [[ $tests == ON && ! -d $prefix/lib/cmake/GTest ]]; then
    dep_cmake googletest "$(echo "$out"/src/googletest-*/)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
fi

build=$out/build
if [[ $tests == ON ]]; then
    build=$out/tests
fi
# What the zip's README says it was built from, one list entry a line.
built_from=$( (grep -v '^googletest ' "$prefix/versions.txt"
               echo "glm $(dpkg-query -W -f='${Version}' libglm-dev) (libglm-dev, headers only)") |
             sed 's/^/  /' | paste -sd ';')
what="the viewer"
if [[ $tests == ON ]]; then
    what+=" and the tests that need no GL"
fi
echo "Configuring and building $what in $build"
(cd "$root" && cmake --preset "$preset" -DTELLUVANE_BUILT_FROM="$built_from") \
    > "$out/configure.log" 2>&1 || {
    cat "$out/configure.log" >&2
    exit 1
}
cmake --build "$build" -j "$jobs"

exe=$build/app/telluvane.exe
cmake -DFILE="$exe" -P "$root/cmake/windows/CheckImports.cmake"

# The zip is what `cmake --install` puts in a prefix, in one folder telluvane/.
zip=$out/telluvane-windows-x86_64.zip
rm -f "$zip"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" > "$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
mv "$build/package/telluvane-windows-x86_64.zip" "$zip"
echo "Wrote $zip ($(du -k "$zip" | cut -f1) KiB)"
