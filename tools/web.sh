#!/usr/bin/env bash
# Builds the browser version of rulo into build/web/site (a plain folder of static files) and, with
# --serve, serves it: tools/web.sh --serve [--host ADDRESS] [--port N]. Default address 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=false
server_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=true ;;
    --host|--port) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; server_args+=("$1" "$2"); shift ;;
    *) echo "unknown option: $1 (use --serve, --host ADDRESS, --port N)" >&2; exit 2 ;;
  esac
  shift
done

tools/setup/deps.sh
tools/setup/web_deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
if [ ! -f build/web/build.ninja ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/web -j "${RULO_JOBS:-$(nproc)}" --target rulo rulo_site
echo "site: $PWD/build/web/site"
if $serve; then
  exec python3 tools/web/serve.py build/web/site "${server_args[@]}"
fi
