#!/usr/bin/env bash
# Builds the browser version (WebAssembly and WebGL2) with Debian's Emscripten on
# Debian 12 or 13 and packs it as build/web/telluvane-web.zip: a folder telluvane/
# with index.html, telluvane.js, telluvane.wasm, telluvane.data (the shader files)
# and the icon, for any static web server (see serve-web.sh). Dear ImGui comes from
# Debian 13's source package, as for the Windows build; GLM's headers from
# libglm-dev; GLFW is Emscripten's own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/common.sh"
out=$root/build/web
prefix=$out/prefix
src_release=trixie

ensure_deb_src "$src_release" emscripten
"$root/scripts/install-deps.sh" --web
need cmake emcc node apt-get dpkg-source

# The dependencies, fetched again whenever the source package's version changes.
version=$(source_version imgui "$src_release")
if [[ ! -f $prefix/versions.txt ]] || [[ $(cat "$prefix/versions.txt") != "imgui $version" ]]; then
    echo "Dear ImGui $version from Debian $src_release's source package"
    rm -rf "$prefix" "$out/src"
    mkdir -p "$out/src" "$prefix/include"
    (cd "$out/src" && apt-get source -qq "imgui/$src_release" > apt-get-source.log 2>&1) || {
        cat "$out/src/apt-get-source.log" >&2
        exit 1
    }
    mv "$(echo "$out"/src/imgui-*/)" "$prefix/imgui"
    cp -r /usr/include/glm "$prefix/include/"
    echo "imgui $version" > "$prefix/versions.txt"
fi

# Emscripten's JavaScript tools load their modules from Debian's node folder, which
# a node from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs
echo "Configuring and building the browser version in $out/build"
(cd "$root" && emcmake cmake --preset web) > "$out/configure.log" 2>&1 || {
    cat "$out/configure.log" >&2
    exit 1
}
cmake --build --preset web -j "$(nproc)"

zip=$out/telluvane-web.zip
cp "$out/build/telluvane-web.zip" "$zip"
echo "Wrote $zip ($(du -k "$zip" | cut -f1) KiB); serve it with ./scripts/serve-web.sh"
