#!/usr/bin/env bash
# Makes the Debian package of the viewer with CPack: build/package/telluvane_<version>_<arch>.deb,
# its dependencies worked out from the executable by dpkg-shlibdeps.
# The viewer is built by the `viewer` preset in build/viewer, as run-viewer.sh builds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/viewer
output=$root/build/package

"$root/scripts/install-deps.sh" --package
source "$root/scripts/lib/common.sh"
need cmake cpack nproc dpkg-deb
cd "$root"
cmake --preset viewer > /dev/null
cmake --build --preset viewer -j "$(nproc)"

# Only this run's package is left in the output directory.
rm -rf "$output"
mkdir -p "$output"
cpack --config "$build/CPackConfig.cmake" -B "$output" > "$output/cpack.log" 2>&1 || {
    cat "$output/cpack.log"
    exit 1
}
rm -rf "$output/_CPack_Packages"
package=$(find "$output" -maxdepth 1 -name 'telluvane_*.deb')
if [[ -z $package ]]; then
    cat "$output/cpack.log"
    echo "CPack made no package." >&2
    exit 1
fi
dpkg-deb --info "$package" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Installed-Size\):/\1:/p'
echo "Package: $package"
