#!/usr/bin/env bash
# The figures of docs/web.md: what the first frame downloads (gzip), the wasm and native logic time of the
# 20-level autoplay side by side, and the browser figures of measure.mjs (with screenshots into
# docs/images). Run tools/web_test.sh (or tools/web.sh and the native build) first.
set -euo pipefail
cd "$(dirname "$0")/../.."
site=build/web/site
native="${RULO_NATIVE:-build/ci-release/rulo}"
runs="${RUNS:-5}"

echo "== transfer size (gzip -9, as a server that compresses sends it)"
total=0
for file in index.html app.js manifest.webmanifest rulo_web.js rulo_web.wasm rulo_web.data; do
  raw=$(stat -c %s "$site/$file")
  packed=$(gzip -9 -c "$site/$file" | wc -c)
  total=$((total + packed))
  printf '%-22s %10d bytes  %10d gzip\n' "$file" "$raw" "$packed"
done
printf '%-22s %10s        %10d gzip\n' "everything" "" "$total"

echo "== logic time of --headless --autoplay --levels 20 (sum of the frames' logic ms; runs alternate)"
logic() {  # the sum of the logic column of a profile
  awk -F, 'NR > 1 { sum += $3 } END { printf "%.1f", sum }' "$1"
}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
native_times=(); wasm_times=()
for run in $(seq "$runs"); do
  "$native" --headless --autoplay --levels 20 --profile "$work/native.csv" --data-dir "$work/n$run" >/dev/null 2>&1
  native_times+=("$(logic "$work/native.csv")")
  node build/web/rulo.js --headless --autoplay --levels 20 --profile "$work/wasm.csv" --data-dir "$work/w$run" >/dev/null 2>&1
  wasm_times+=("$(logic "$work/wasm.csv")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
n=$(median "${native_times[@]}"); w=$(median "${wasm_times[@]}")
echo "native: ${native_times[*]} ms (median $n)"
echo "wasm:   ${wasm_times[*]} ms (median $w)"
awk -v n="$n" -v w="$w" 'BEGIN { printf "wasm / native: %.2fx\n", w / n }'

echo "== in headless Chromium at 540x960"
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
node tools/web/measure.mjs "${RUNS:-3}" docs/images
