#!/usr/bin/env bash
# Builds the game's Debian package: tools/package.sh [BUILD_DIR] (default build/package) writes
# BUILD_DIR/rulo_<version>_<arch>.deb and prints its path, the one line on stdout (the build's lines go to
# stderr). A build folder that exists keeps its settings (CI packages its Release build); a new one is a
# Release build of the game alone. docs/install.md.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$source_dir/build/package}")"
cd "$source_dir"
tools/setup/deps.sh --package >&2

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DRULO_DEBIAN_PACKAGE=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRULO_TESTS=OFF -DRULO_BENCH=OFF \
    -DRULO_DEBIAN_PACKAGE=ON >/dev/null
fi
if grep -q '^RULO_SHARED_LIBS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build builds shared libraries (a test build): package a Release build instead" >&2
  exit 2
fi
cmake --build "$build" -j "${RULO_JOBS:-$(nproc)}" >&2
rm -f "$build"/rulo_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/rulo_*.deb
