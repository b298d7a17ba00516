#!/usr/bin/env bash
# Tests a Debian package of the viewer the way a user meets it: in a fresh minimal
# root of the given release it installs the package with apt (which must pull only
# what the viewer runs with, nothing for building), checks the menu entry, the icon
# and the AppStream file where a desktop looks for them, starts `telluvane` from /
# under Xvfb and judges its screenshot, then purges the package and checks that
# none of its files is left. lintian checks the package first: errors fail.
# Needs root (debootstrap, mounts, chroot).
#   test-package.sh RELEASE PACKAGE [--dir DIR]     e.g. bookworm build/package/telluvane_0.1_amd64.deb
# DIR (default build/package-RELEASE) belongs to this script: the root is made in
# DIR/root and replaced on every run; the screenshot and console are copied there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: $0 RELEASE PACKAGE [--dir DIR]"
release=${1:?$usage}
package=${2:?$usage}
dir=$repo/build/package-$release
shift 2
while (($# > 0)); do
    case "$1" in
    --dir) dir=${2:?--dir needs a directory}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
source "$repo/scripts/lib/common.sh"
need chroot unshare mount umount flock awk apt-get apt-config
if ((EUID != 0)); then
    echo "Run this as root: it makes a Debian root with debootstrap and mounts into it." >&2
    exit 1
fi
if [[ ! -f $package ]]; then
    echo "No package at $package (make it with ./scripts/package-deb.sh)." >&2
    exit 1
fi
package=$(cd "$(dirname "$package")" && pwd)/$(basename "$package")
source "$repo/.ci/debian-root.sh"

provide lintian debootstrap
echo "lintian $(basename "$package"):"
lintian --fail-on error "$package" ||
    { echo "lintian found errors." >&2; exit 1; }

lock_root_dir
make_root "$release"
mount_root
echo "Root ready after $(elapsed)."

# /tmp is a tmpfs inside the root; apt's unprivileged download user can read it.
cp "$package" "$root/tmp/"
mkdir -p "$root/tmp/lib"
cp "$repo/scripts/start-viewer.sh" "$root/tmp/"
cp "$repo/scripts/lib/common.sh" "$repo/scripts/lib/mesa-settings" "$root/tmp/lib/"
in_root "apt-get update -qq"
in_root "dpkg-query -W -f '\${Package}\n' | sort > /tmp/before"
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$package") > /tmp/install.log 2>&1" ||
    { cat "$root/tmp/install.log" >&2; exit 1; }
in_root "dpkg-query -W -f '\${Package}\n' | sort > /tmp/after"
pulled=$(comm -13 "$root/tmp/before" "$root/tmp/after")
echo "Installed with the package after $(elapsed): $(echo "$pulled" | wc -l) packages."
building=$(echo "$pulled" | grep -E -- '-dev$|^(gcc|g\+\+|cpp|cmake|make|binutils|build-essential|pkg-config|pkgconf)(-|$)' || true)
if [[ -n $building ]]; then
    echo "Installing the package pulled packages for building:" $building >&2
    exit 1
fi

# Where a desktop looks for the menu entry, the icon and the AppStream data.
desktop=/usr/share/applications/telluvane.desktop
icon=/usr/share/icons/hicolor/256x256/apps/telluvane.png
metainfo=/usr/share/metainfo/org.telluvane.telluvane.metainfo.xml
for file in /usr/bin/telluvane "$desktop" "$icon" "$metainfo" /usr/share/doc/telluvane/copyright; do
    [[ -f $root$file ]] || { echo "The package installed no $file." >&2; exit 1; }
done
in_root "dpkg -L telluvane > /tmp/files"

# The tools that look at it come after, so that they cannot have pulled in
# anything the viewer needs.
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick desktop-file-utils appstream > /tmp/tools.log 2>&1" ||
    { cat "$root/tmp/tools.log" >&2; exit 1; }
echo "Test tools installed after $(elapsed)."
# The project has no homepage yet: AppStream 1.0 warns of that (AppStream 0.16 does
# not know the tag), and a missing homepage is all it may say.
in_root "version=\$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
    options=--no-net
    if dpkg --compare-versions \"\$version\" ge 1.0; then options+=' --override=url-homepage-missing=info'; fi
    desktop-file-validate $desktop && appstreamcli validate \$options $metainfo > /tmp/appstream.log 2>&1" ||
    { cat "$root/tmp/appstream.log" >&2; echo "The menu entry or the AppStream file does not validate." >&2; exit 1; }
size=$(in_root "identify -format '%wx%h' $icon")
[[ $size == 256x256 ]] || { echo "The icon is $size, not 256x256." >&2; exit 1; }

# From /, as a menu starts it: start-viewer.sh runs this wrapper, which leaves for /
# and becomes the viewer (same process, so its window is found by its pid).
printf '#!/bin/sh\ncd / && exec telluvane\n' > "$root/tmp/from-root"
chmod +x "$root/tmp/from-root"
mkdir -p "$root/tmp/out"
in_root "/tmp/start-viewer.sh /tmp/from-root /tmp/out" unshare --net || {
    echo "The installed viewer did not run from /." >&2
    exit 1
}
cp "$root/tmp/out/telluvane-screenshot.png" "$root/tmp/out/telluvane-console.txt" "$dir/"
middle=$(judge_run_viewer /tmp/out/telluvane-screenshot.png /tmp/out/telluvane-console.txt) || {
    echo "The installed viewer did not draw the scene from /." >&2
    exit 1
}
[[ -f $root/root/.config/telluvane/imgui.ini ]] || { echo "No panel layout in ~/.config/telluvane." >&2; exit 1; }
echo "Viewer ran from / after $(elapsed); the middle of its picture has mean brightness $middle."

in_root "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq telluvane > /tmp/purge.log 2>&1" ||
    { cat "$root/tmp/purge.log" >&2; exit 1; }
left=
while read -r file; do
    # Directories such as /usr/share/icons belong to others as well.
    if [[ -e $root$file && ! -d $root$file ]] || [[ -d $root$file && $file == */telluvane ]]; then
        left+=" $file"
    fi
done < "$root/tmp/files"
if [[ -n $left ]]; then
    echo "Left after purge:$left" >&2
    exit 1
fi
echo "Package test on $release passed in $(elapsed). Screenshot: $dir/telluvane-screenshot.png"
