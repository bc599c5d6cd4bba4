#!/usr/bin/env bash
# The figures of docs/web.md: what the first frame downloads (gzip and brotli), the wasm and native logic time of the
# 20-level autoplay side by side, the wasm memory at level 1 and after 20 levels, the cost of the
# browser's frames (frames.mjs) and the browser figures of measure.mjs (with screenshots into
# docs/images). Run tools/web_test.sh (or tools/web.sh and the native build) first.
# BEFORE=FOLDER (a build/web of another commit, with its site) measures it too, side by side. The
# figures against their aims also go to build/web/figures.txt ("KIND NAME VALUE aim AIM", which
# tools/plots reads as RULO_WEB_FIGURES).
set -euo pipefail
cd "$(dirname "$0")/../.."
site=build/web/site
before="${BEFORE:-}"
export RULO_WEB_FIGURES="$PWD/build/web/figures.txt"
: >"$RULO_WEB_FIGURES"
native="${RULO_NATIVE:-build/ci-release/rulo}"
runs="${RUNS:-5}"

transfer() {  # SITE: the bytes of every file the first frame needs: raw, gzip -9 and brotli (the copies served)
  local total=0 total_br=0 file raw packed br name
  for file in "$1"/index.html "$1"/app*.js "$1"/manifest.webmanifest "$1"/rulo_web*.js "$1"/rulo_web*.wasm "$1"/rulo_web*.data; do
    name=$(basename "$file")
    raw=$(stat -c %s "$file")
    packed=$(gzip -9 -n -c "$file" | wc -c)
    if [ -f "$file.br" ]; then br=$(stat -c %s "$file.br"); else br=$(brotli -q 11 -w 24 -c "$file" | wc -c); fi
    total=$((total + packed))
    total_br=$((total_br + br))
    printf '%-34s %10d bytes  %10d gzip  %10d brotli\n' "$name" "$raw" "$packed" "$br"
  done
  printf '%-34s %10s        %10d gzip  %10d brotli\n' "before the first frame" "" "$total" "$total_br"
  last_transfer=$total_br
  # What comes after it in the background (the later levels' pictures, the sounds, the music).
  local late_raw=0 late_br=0
  for file in "$1"/*.pack; do
    [ -f "$file" ] || continue
    late_raw=$((late_raw + $(stat -c %s "$file")))
    if [ -f "$file.br" ]; then late_br=$((late_br + $(stat -c %s "$file.br"))); else late_br=$((late_br + $(stat -c %s "$file"))); fi
  done
  printf '%-34s %10d bytes  %10s       %10d brotli\n' "the packs after the first frame" "$late_raw" "" "$late_br"
}
builds=(build/web)
[ -n "$before" ] && builds=("$before" build/web)
for build in "${builds[@]}"; do
  echo "== transfer size of $build/site (gzip -9 and brotli -q 11, the copies the site's server sends)"
  transfer "$build/site"
done
awk -v b="$last_transfer" 'BEGIN { printf "transfer first_frame_mb %.2f aim 1.5\n", b / 1e6 }' >>"$RULO_WEB_FIGURES"

echo "== logic time of --headless --autoplay --levels 20 (sum of the frames' logic ms; runs alternate)"
logic() {  # the sum of the logic column of a profile
  awk -F, 'NR > 1 { sum += $3 } END { printf "%.1f", sum }' "$1"
}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# RULO_WEB_CPUS=10,11 pins every timed run to those cores: on a loaded machine the only way to a steady figure.
pin=()
[ -n "${RULO_WEB_CPUS:-}" ] && pin=(taskset -c "$RULO_WEB_CPUS")
native_times=(); declare -A wasm_times; declare -A heaps
for run in $(seq "$runs"); do
  "${pin[@]}" "$native" --headless --autoplay --levels 20 --profile "$work/native.csv" --data-dir "$work/n$run" >/dev/null 2>&1
  native_times+=("$(logic "$work/native.csv")")
  for build in "${builds[@]}"; do
    "${pin[@]}" node "$build/rulo.js" --headless --autoplay --levels 20 --profile "$work/wasm.csv" --data-dir "$work/w$run" >/dev/null 2>&1
    rm -rf "$work/w$run"
    wasm_times[$build]+="$(logic "$work/wasm.csv") "
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
n=$(median "${native_times[@]}")
echo "native: ${native_times[*]} ms (median $n)"
for build in "${builds[@]}"; do
  # shellcheck disable=SC2086
  w=$(median ${wasm_times[$build]})
  echo "wasm $build: ${wasm_times[$build]}ms (median $w)"
  awk -v n="$n" -v w="$w" 'BEGIN { printf "  wasm / native: %.2fx\n", w / n }'
done
awk -v n="$n" -v w="$w" 'BEGIN { printf "ratio wasm_over_native %.2f aim 1.5\n", w / n }' >>"$RULO_WEB_FIGURES"

echo "== wasm memory, headless in node: level 1, 5 and 20 levels (memory only grows: the peak)"
for build in "${builds[@]}"; do
  for levels in 1 5 20; do
    heap=$(node -r ./tools/web/heap.cjs "$build/rulo.js" --headless --autoplay --levels "$levels" \
      --data-dir "$work/m$levels" 2>&1 >/dev/null | awk '/wasm memory/ { print $3 }')
    rm -rf "$work/m$levels"
    printf '%s, %2d levels: %s MiB\n' "$build" "$levels" "$heap"
    heaps[$levels]=$heap
  done
done
# No growth over 20 levels: what the 20-level run holds beyond the 5-level one (the game keeps at most two
# levels' pictures decoded, and the heap grows in steps of a few MiB).
awk -v a="${heaps[5]}" -v b="${heaps[20]}" 'BEGIN { printf "heap growth_levels_5_to_20_mib %.1f aim 0\n", b - a }' >>"$RULO_WEB_FIGURES"

echo "== in headless Chromium at 540x960"
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
echo "== the cost of a frame in headless Chromium (play and the reveal, levels 1 and 2)"
profiled=()  # a site from before the profiled mode cannot be measured this way
for build in "${builds[@]}"; do grep -q 'autoplay' "$build/site/app.js" && profiled+=("$build/site"); done
node tools/web/frames.mjs "${RUNS:-3}" "${profiled[@]}"
node tools/web/measure.mjs "${RUNS:-3}" docs/images
