#!/usr/bin/env bash
# Runs a command beside N CPU-bound processes (by default twice the cores), the way
# a shared CI machine runs it, and stops them however it ends; exits with the
# command's status and says how long it took.
#   under-load.sh [N] -- COMMAND [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../scripts/lib/common.sh"
need nproc
usage="usage: under-load.sh [N] -- COMMAND [ARGUMENT...]"
busy=$((2 * $(nproc)))
if [[ ${1:-} != -- ]]; then
    busy=${1:?$usage}
    shift
fi
[[ ${1:-} == -- && $# -ge 2 && $busy =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
shift

loads=()
stop_load() {
    local pid
    for pid in "${loads[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${loads[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    loads=()
}
command=
interrupted() {
    [[ -n $command ]] && kill -TERM "$command" 2> /dev/null
    exit "$1"
}
trap stop_load EXIT
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

for ((i = 0; i < busy; ++i)); do
    # A subshell spinning in the shell itself: all CPU, no I/O, no memory.
    (trap - EXIT INT TERM; while :; do :; done) &
    loads+=($!)
done
echo "under-load.sh: $busy busy processes beside: $*"
started=$SECONDS
status=0
# In the background and waited for, so that a signal reaches the traps at once.
"$@" &
command=$!
wait "$command" || status=$?
command=
echo "under-load.sh: the command exited with status $status after $((SECONDS - started)) s beside $busy busy processes."
exit "$status"
