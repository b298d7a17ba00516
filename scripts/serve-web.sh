#!/usr/bin/env bash
# Serves the browser version on this machine only (127.0.0.1), building it first
# when it is not built, until Ctrl-C. Open the address it prints.
#   PORT   the port to serve on (default: the first free one from 8080)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/common.sh"
site=$root/build/web/build/telluvane

install_missing python3
need python3
if [[ ! -f $site/telluvane.wasm ]]; then
    "$root/scripts/build-web.sh"
fi

port_free() {
    python3 -c 'import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
}
port=${PORT:-}
if [[ -z $port ]]; then
    port=8080
    until port_free "$port"; do
        port=$((port + 1))
    done
fi
echo "Serving $site"
echo "Open http://127.0.0.1:$port/ in a browser with WebGL2 (Ctrl-C stops the server)"
cd "$site"
exec python3 -m http.server "$port" --bind 127.0.0.1
