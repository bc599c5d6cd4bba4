#!/usr/bin/env bash
# Crash soak: builds rulo and the soak tool (Release, build/soak), then kills headless autoplay runs
# with SIGKILL at random moments, checking the settings store after each kill (tools/soak/soak.cpp).
#   tools/soak.sh [--kills N] [--seed N] [--data-dir DIR]      (default 1000 kills)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup/deps.sh
cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DRULO_TESTS=OFF -DRULO_BENCH=OFF >/dev/null
cmake --build build/soak -j 6 --target rulo soak
exec build/soak/soak --binary build/soak/rulo "$@"
