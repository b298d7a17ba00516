#!/usr/bin/env bash
# Runs COMMAND in the checkout inside a Debian root that a CI leg left behind (by
# default .ci/test-debian13.sh's, whose build has the Zink and Wayland suites), as
# root with a clean environment. The root is mounted for the command only. For
# hunting a flaky test on Debian 13 from a Debian 12 machine:
#   tools/in-debian-root.sh 'ctest --preset wayland --repeat until-fail:20'
#   tools/in-debian-root.sh [--dir DIR] COMMAND
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$repo/build/debian13
usage="usage: $0 [--dir DIR] COMMAND"
if [[ ${1:-} == --dir ]]; then
    dir=${2:?--dir needs a directory}
    shift 2
fi
(($# == 1)) || { echo "$usage" >&2; exit 2; }
command=$1
source "$repo/scripts/lib/common.sh"
source "$repo/.ci/debian-root.sh"
check_root_tools
checkout=/work/telluvane
if [[ ! -d $root$checkout ]]; then
    echo "No checkout in $root$checkout: run .ci/test-debian13.sh (or the leg that made DIR) first." >&2
    exit 1
fi
lock_root_dir
mount_root
in_root "cd $checkout && $command"
