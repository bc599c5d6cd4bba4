#!/usr/bin/env bash
# The browser version's checks (CI runs them after ./test): builds the site (tools/web.sh), installs the
# test's node packages (puppeteer-core, no browser download: Debian's chromium and firefox-esr drive the
# tests), and runs tests/web with node's test runner: the wasm trace against the native one, the
# bundled server, the site behind nginx, then the page in headless Chromium and in Firefox ESR.
# RULO_NATIVE names the native build's rulo (default build/ci-release/rulo, made here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${RULO_JOBS:-$(nproc)}"
tools/web.sh
native="${RULO_NATIVE:-build/ci-release/rulo}"
if [ ! -x "$native" ]; then
  cmake -S . -B build/ci-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/ci-release -j "$jobs" --target rulo
fi
case "$native" in /*) ;; *) native="$PWD/$native" ;; esac
export RULO_NATIVE="$native"
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
# The desktop window's picture is one of the references: the window needs a display, and Firefox one
# for WebGL. Everything in Chromium, then the page's and the screen shapes' tests again in Firefox ESR (over
# WebDriver BiDi).
xvfb-run -a -s '-screen 0 1280x1024x24' node --test --test-concurrency=1 tests/web/
RULO_BROWSER=firefox xvfb-run -a -s '-screen 0 1280x1024x24' node --test --test-concurrency=1 tests/web/browser.test.mjs \
  tests/web/shapes.test.mjs
